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

// A visible top-level window with the given client size, destroyed with the object.
class HostWindow {
public:
    HostWindow(int x, int y, int width, int height);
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

}  // namespace dj::webview::test
