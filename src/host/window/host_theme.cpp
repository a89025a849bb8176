// The page's theme, border and window-control messages.
#include "host/window/host_frame.h"
#include "host/window/host_window.h"
#include "host/window/host_window_handlers.h"
#include "webview/webview.h"

namespace dj {
namespace {

void ShowBorderColor(ToolHost& host) {
    if (!host.mainWindow || !::IsWindow(host.mainWindow)) return;
    ApplyBorderToFrame(host);
    ::InvalidateRect(host.mainWindow, nullptr, TRUE);
}

}  // namespace

void ApplyThemeMessage(ToolHost& host, std::wstring_view message) {
    const auto color = ThemeColorOf(message);
    if (!color || *color == host.themeColor) return;
    host.themeColor = *color;
    if (!host.borderOverridden) host.borderColor = *color;
    ShowBorderColor(host);
    if (host.controller) {
        host.controller->SetDefaultBackgroundColor(
            {255, GetRValue(*color), GetGValue(*color), GetBValue(*color)});
    }
}

void ApplyBorderMessage(ToolHost& host, std::wstring_view message) {
    const BorderCommand command = BorderCommandOf(message);
    switch (command.kind) {
        case BorderCommand::Reset:
            host.borderOverridden = false;
            host.borderColor = host.themeColor;
            break;
        case BorderCommand::Color:
            host.borderOverridden = true;
            host.borderColor = command.color;
            break;
        case BorderCommand::Ignore:
            return;
    }
    ShowBorderColor(host);
}

bool HandleWindowControl(ToolHost& host, std::wstring_view word) {
    HWND window = host.mainWindow;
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
            host.closeAsked = false;
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace dj
