#pragma once
// A copy of Deskjotter.exe under a name of its own (its own mutex, window class, settings key and data
// folder), started in window mode and watched from outside as a user's desktop would see it.
#include <windows.h>

#include <string>

#include "support/temp_folder.h"

namespace dj::test {

class HostProcess {
  public:
    // toolName: the copy's file name without ".exe" (".exe" itself for the one named ".exe").
    explicit HostProcess(std::wstring toolName);
    ~HostProcess();  // ends the process if it still runs; removes its settings key and data folder
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool Copied() const { return copied_; }
    const std::wstring& ToolName() const { return toolName_; }
    std::wstring SettingsKey() const { return L"Software\\Brindle\\" + toolName_; }
    std::wstring ClassName() const { return L"Skipper.WebView2ToolHost." + toolName_; }
    std::wstring DataFolder() const;  // the web view's user data folder under local application data
    std::wstring NotesFolder() const { return folder_.Path() + L"\\notes"; }  // beside the copy

    // Starts the copy with these arguments (after the program path); the environment is the test's.
    bool Start(const std::wstring& arguments = L"");
    // A second start of the same copy; returns its process handle (caller closes) or null.
    HANDLE StartAnother(const std::wstring& arguments) const;
    // The main window of this process, waiting for it to exist; null when it did not in time.
    HWND WaitForWindow(DWORD timeoutMs = 20000);
    // Waits until the main window is visible (revealed).
    bool WaitForVisible(DWORD timeoutMs = 30000);
    // Waits for the process to end; its exit code or nullopt when it is still running.
    bool WaitForExit(DWORD timeoutMs, DWORD* exitCode);
    HANDLE Process() const { return process_; }
    DWORD ProcessId() const { return processId_; }

  private:
    std::wstring toolName_;
    TempFolder folder_{L"djhost"};
    std::wstring exe_;
    bool copied_ = false;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    HWND window_ = nullptr;
};

// The visible top-level window of a process with that class (null when none).
HWND FindProcessWindow(DWORD processId, const std::wstring& className, bool visibleOnly);

}  // namespace dj::test
