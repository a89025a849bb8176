/*
 * Runs a renamed copy of the application as a process of its own and observes it only through its
 * windows and its process handle. The copy's name determines its settings key, window class and
 * data folder, so copies with different names do not disturb each other. Start must succeed before
 * the waits can find anything, since they use the handle and id it records. The destructor ends
 * the process before it removes what the process may still be using.
 */
#include "host_process.h"

#include <shlobj.h>

#include <functional>

#include "support/test_paths.h"
#include "support/wait_until.h"
#include "support/window_finder.h"

namespace dj::test {
HWND FindProcessWindow(DWORD processId, const std::wstring& className, bool visibleOnly) {
    const std::vector<HWND> windows =
        visibleOnly ? VisibleTopWindowsOf(processId, className) : TopWindowsOf(processId, className);
    return windows.empty() ? nullptr : windows.front();
}

HostProcess::HostProcess(std::wstring toolName) : toolName_(std::move(toolName)) {
    // Appending to ".exe" would name the file ".exe.exe", so that one name is used unchanged.
    const std::wstring file = toolName_ == L".exe" ? toolName_ : toolName_ + L".exe";
    exe_ = folder_.Child(file);
    copied_ = ::CopyFileW(AppExePath().c_str(), exe_.c_str(), FALSE) != FALSE;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey().c_str());
}

HostProcess::~HostProcess() {
    if (process_) {
        // A zero time-out only asks whether the process still runs. After a forced end the wait
        // matters, because termination finishes asynchronously.
        if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_, 99);
            ::WaitForSingleObject(process_, 10000);
        }
        ::CloseHandle(process_);
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey().c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, SettingsKey().c_str());
    // Files that a running process holds open cannot be deleted, so this comes after its end.
    RemoveTree(DataFolder());
}

std::wstring HostProcess::DataFolder() const {
    wchar_t base[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base);
    // Must agree with HostDataFolderName for an empty configured folder.
    return std::wstring(base) + L"\\Benchweb\\" + toolName_;
}

bool HostProcess::Start(const std::wstring& arguments) {
    HANDLE process = StartAnother(arguments);
    if (!process) return false;
    process_ = process;
    processId_ = ::GetProcessId(process);
    return true;
}

HANDLE HostProcess::StartAnother(const std::wstring& arguments) const {
    // The quotes keep a path with blanks together as one argument. The string is not const because
    // CreateProcessW may write to its buffer.
    std::wstring line = L"\"" + exe_ + L"\"";
    if (!arguments.empty()) line += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(exe_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder_.Path().c_str(), &startup, &info))
        return nullptr;
    ::CloseHandle(info.hThread);
    return info.hProcess;
}

HWND HostProcess::WaitForWindow(DWORD timeoutMs) {
    // Hidden windows count too, so the window is found before its reveal; window_ is null after a
    // time-out.
    WaitUntil([&] { return (window_ = FindProcessWindow(processId_, ClassName(), false)) != nullptr; },
              timeoutMs);
    return window_;
}

bool HostProcess::WaitForVisible(DWORD timeoutMs) {
    // The time-out applies to each of the two waits, so the call can take twice as long.
    if (!WaitForWindow(timeoutMs)) return false;
    return WaitUntil([&] { return ::IsWindowVisible(window_) != FALSE; }, timeoutMs);
}

bool HostProcess::WaitForExit(DWORD timeoutMs, DWORD* exitCode) {
    // False means not started or still running; the exit code is then left untouched.
    if (!process_ || ::WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
    ::GetExitCodeProcess(process_, exitCode);
    return true;
}

}  // namespace dj::test
