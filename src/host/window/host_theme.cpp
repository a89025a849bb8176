// The page's theme, border and window-control messages.
#include "host/window/host_frame.h"
#include "host/window/host_window_create.h"
#include "host/window/host_window_frame.h"
#include "host/window/window.h"
#include "webview/webview.h"

namespace dj {
namespace {

void ShowBorderColor(ToolHost& host) {
    if (!host.window.mainWindow || !::IsWindow(host.window.mainWindow)) return;
    ApplyBorderToFrame(host);
    ::InvalidateRect(host.window.mainWindow, nullptr, TRUE);
}

}  // namespace

void ApplyThemeMessage(ToolHost& host, std::wstring_view message) {
    const auto color = ThemeColorOf(message);
    if (!color || *color == host.window.themeColor) return;
    host.window.themeColor = *color;
    if (!host.window.borderOverridden) host.window.borderColor = *color;
    ShowBorderColor(host);
    if (host.page.controller) {
        host.page.controller->SetDefaultBackgroundColor(
            {255, GetRValue(*color), GetGValue(*color), GetBValue(*color)});
    }
}

void ApplyBorderMessage(ToolHost& host, std::wstring_view message) {
    const BorderCommand command = BorderCommandOf(message);
    switch (command.kind) {
        case BorderCommand::Reset:
            host.window.borderOverridden = false;
            host.window.borderColor = host.window.themeColor;
            break;
        case BorderCommand::Color:
            host.window.borderOverridden = true;
            host.window.borderColor = command.color;
            break;
        case BorderCommand::Ignore:
            return;
    }
    ShowBorderColor(host);
}

bool HandleWindowControl(ToolHost& host, std::wstring_view word) {
    HWND window = host.window.mainWindow;
    if (word == L"drag") {
        if (window) {
            ::ReleaseCapture();
            ::SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        }
    } else if (word == L"min") {
        if (window) ::ShowWindow(window, SW_MINIMIZE);
    } else if (word == L"max") {
        if (window) ToggleMaximized(window);
    } else if (word == L"close") {
        if (window) ::PostMessageW(window, WM_CLOSE, 0, 0);
    } else if (word == L"close-ready") {
        if (host.config.closeHandshake && window) ::PostMessageW(window, WM_HOST_CLOSE_READY, 0, 0);
    } else if (word == L"close-cancel") {
        if (host.config.closeHandshake) {
            if (window) ::KillTimer(window, TIMER_CLOSE);
            if (host.phase == HostPhase::CloseAsked) host.phase = HostPhase::ExitRequested;
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace dj
