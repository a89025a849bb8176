#pragma once
// A long-running helper process (engine-host.exe, a benchmark's echo server) driven the way the tests and
// benchmarks need: it announces itself with one line on standard output once it serves, and it ends when
// its standard input reaches its end. Started like every other child of the tests (child_launch.h): only
// its standard handles are inherited, and every wait has a bound.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"

namespace dj::test {

class ServerChild {
  public:
    ServerChild() = default;
    ~ServerChild() { Stop(); }
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;

    // Starts commandLine in workingFolder (empty: ours) and waits up to waitMs for its first output line,
    // which ReadyLine() then holds (without CR LF). False when it did not start or did not announce itself
    // (then it has been ended).
    bool Start(const std::wstring& commandLine, const std::wstring& workingFolder, DWORD waitMs = 30000);
    const std::string& ReadyLine() const { return readyLine_; }
    DWORD ProcessId() const { return processId_; }
    HANDLE Process() const { return process_.Get(); }

    // Closes its standard input and waits up to waitMs for it to end; the exit code, or -1 when it had to
    // be terminated (or never ran).
    long Stop(DWORD waitMs = 30000);
    // Everything it wrote after the ready line, once stopped.
    const std::string& LaterOutput() const { return later_; }

  private:
    UniqueHandle process_;
    UniqueHandle input_;   // our end of its standard input
    UniqueHandle output_;  // our end of its standard output
    std::string readyLine_;
    std::string later_;
    DWORD processId_ = 0;
};

// Copies a file over any older copy; true on success.
bool CopyFileTo(const std::wstring& from, const std::wstring& to);

}  // namespace dj::test
