#include "host_process.h"

#include <shlobj.h>

#include <functional>

#include "support/test_paths.h"

namespace dj::test {
namespace {

struct WindowSearch {
    DWORD processId;
    const std::wstring* className;
    bool visibleOnly;
    HWND found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId) return TRUE;
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    if (*search->className != name) return TRUE;
    if (search->visibleOnly && !::IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

// Looks once more when the time is up, so a condition met during the last sleep still counts; a
// time-out of 0 still looks.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    while (!done()) {
        if (::GetTickCount64() >= end) return done();
        ::Sleep(20);
    }
    return true;
}

}  // namespace

HWND FindProcessWindow(DWORD processId, const std::wstring& className, bool visibleOnly) {
    WindowSearch search{processId, &className, visibleOnly};
    ::EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool WaitFor(bool (*done)(void*), void* context, DWORD timeoutMs) {
    return WaitUntil([&] { return done(context); }, timeoutMs);
}

// The parameter is moved from, so the body reads the member. A name such as "Abc" becomes
// "Abc.exe", while ".exe" stays as it is.
HostProcess::HostProcess(std::wstring toolName) : toolName_(std::move(toolName)) {
    const std::wstring file = toolName_ == L".exe" ? toolName_ : toolName_ + L".exe";
    exe_ = folder_.Child(file);
    copied_ = ::CopyFileW(AppExePath().c_str(), exe_.c_str(), FALSE) != FALSE;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey().c_str());
}

HostProcess::~HostProcess() {
    if (process_) {
        // A zero wait only asks whether the process still runs. Termination is asynchronous, hence
        // the second wait: files in use could not be deleted.
        if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_, 99);
            ::WaitForSingleObject(process_, 10000);
        }
        ::CloseHandle(process_);
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey().c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, SettingsKey().c_str());
    RemoveTree(DataFolder());
}

std::wstring HostProcess::DataFolder() const {
    wchar_t base[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base);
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
    // The quotes keep a path with spaces together as the first argument. CreateProcessW may write
    // into the command line, so it gets the string's own buffer.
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

// Hidden windows count too. Each call searches afresh and overwrites the remembered handle, with
// null after a time-out.
HWND HostProcess::WaitForWindow(DWORD timeoutMs) {
    WaitUntil([&] { return (window_ = FindProcessWindow(processId_, ClassName(), false)) != nullptr; },
              timeoutMs);
    return window_;
}

// Both waits get the full time-out, so 30000 can take up to 60 seconds.
bool HostProcess::WaitForVisible(DWORD timeoutMs) {
    if (!WaitForWindow(timeoutMs)) return false;
    return WaitUntil([&] { return ::IsWindowVisible(window_) != FALSE; }, timeoutMs);
}

// On false the exit code is left untouched; a time-out of 0 just asks whether the process has
// ended.
bool HostProcess::WaitForExit(DWORD timeoutMs, DWORD* exitCode) {
    if (!process_ || ::WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
    ::GetExitCodeProcess(process_, exitCode);
    return true;
}

}  // namespace dj::test
