/*
 * Runs another program as a child process with its standard input and output on pipes. Start
 * launches it and waits, for a bounded time, for its first line of output; Stop closes the child's
 * input, gathers what it still prints and returns its exit code. A child is expected to finish
 * when its input ends, and is terminated when it does not. Start calls Stop first, so one object
 * can run several children in turn.
 */
#include "server_child.h"

#include <thread>

namespace dj {

namespace {
struct Pipe {
    UniqueHandle read, write;
    // The child's end is inheritable, ours is not.
    bool Create(bool childReads) {
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
        HANDLE r = nullptr, w = nullptr;
        if (!::CreatePipe(&r, &w, &sa, 0)) return false;
        read.Reset(r);
        write.Reset(w);
        ::SetHandleInformation(childReads ? w : r, HANDLE_FLAG_INHERIT, 0);
        return true;
    }
};
}  // namespace

bool ServerChild::Start(const std::wstring& commandLine, const std::wstring& workingFolder, DWORD waitMs) {
    // Stop appends the old child's last output to later_, so the strings are cleared after it.
    Stop();
    readyLine_.clear();
    later_.clear();
    Pipe in, out;
    if (!in.Create(true) || !out.Create(false)) return false;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.read.Get();
    startup.hStdOutput = out.write.Get();
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    // CreateProcessW may write into its command line buffer, so it gets a copy.
    std::wstring line = commandLine;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                          workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &info)) {
        return false;
    }
    ::CloseHandle(info.hThread);
    process_.Reset(info.hProcess);
    processId_ = info.dwProcessId;
    input_ = std::move(in.write);
    output_ = std::move(out.read);
    // While this process still held a write end of the output pipe, reads from output_ would not
    // end when the child does.
    in.read.Reset();
    out.write.Reset();

    // The ready line, read on a helper thread so that the wait has a bound.
    std::string line8;
    bool gotLine = false;
    HANDLE output = output_.Get();
    UniqueHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) return false;
    HANDLE doneEvent = done.Get();
    std::thread reader([&line8, &gotLine, output, doneEvent] {
        char c = 0;
        DWORD got = 0;
        // Reading single bytes leaves everything after the newline in the pipe for Stop: of "ready
        // 0 x\r\nstopped\r\n", readyLine_ gets "ready 0 x" and later_ gets "stopped\r\n".
        while (::ReadFile(output, &c, 1, &got, nullptr) && got == 1) {
            if (c == '\n') {
                gotLine = true;
                break;
            }
            if (c != '\r') line8.push_back(c);
        }
        ::SetEvent(doneEvent);
    });
    if (::WaitForSingleObject(doneEvent, waitMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process_.Get(), 1);  // ends the reader too: the pipe breaks
        reader.join();
        return false;
    }
    reader.join();
    readyLine_ = line8;
    // False when the output ended before a newline; readyLine_ then holds the partial line.
    return gotLine;
}

long ServerChild::Stop(DWORD waitMs) {
    if (!process_) return -1;
    input_.Reset();
    // Drains during the wait, since a child blocked on a full output pipe could not exit.
    std::thread drain([this] {
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(output_.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) later_.append(buffer, got);
    });
    // Stays -1 when the child had to be terminated, the same value as for no child.
    long code = -1;
    if (::WaitForSingleObject(process_.Get(), waitMs) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        ::GetExitCodeProcess(process_.Get(), &exitCode);
        code = static_cast<long>(exitCode);
    } else {
        ::TerminateProcess(process_.Get(), 1);
        ::WaitForSingleObject(process_.Get(), 5000);
    }
    // The thread uses output_ and later_, so it must end before the handle is closed.
    drain.join();
    process_.Reset();
    output_.Reset();
    return code;
}

bool CopyFileTo(const std::wstring& from, const std::wstring& to) { return ::CopyFileW(from.c_str(), to.c_str(), FALSE); }

}  // namespace dj
