#pragma once
// Helpers for the web view tests: a parent window, message pumping until something happened, and
// environment and controller creation that wait for their handlers.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "webview/webview.h"

namespace dj::webview::test {

// Runs the thread's message loop until done() is true or the time is up; returns done().
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);
// Runs the message loop for the given time.
void PumpFor(DWORD milliseconds);

// A top-level window with the given client size, destroyed with the object. Only tests that look at the
// screen or send real input show it: under Wine without a window manager, hiding a shown window waits 2 s.
class HostWindow {
  public:
    HostWindow(int x, int y, int width, int height, bool shown = false);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    HWND Handle() const { return window_; }

  private:
    HWND window_ = nullptr;
};

struct Created {
    HRESULT callResult = E_FAIL;     // what the creating call returned
    HRESULT handlerResult = E_FAIL;  // what the handler was given (when it ran)
    bool handled = false;
    std::shared_ptr<Environment> environment;
    std::shared_ptr<Controller> controller;
};

Created CreateEnvironmentAndWait(const std::wstring& userDataFolder, DWORD timeoutMs = 30000);
Created CreateControllerAndWait(Environment& environment, HWND parent, DWORD timeoutMs = 30000);

// Sets DESKJOTTER_WEBVIEW for this process (null removes it).
void SelectBackend(const wchar_t* name);

// Under Wine: the running browser processes started for this user data folder (see browser_processes.h).
int CountBrowserProcesses(const std::wstring& userDataFolder);

}  // namespace dj::webview::test
