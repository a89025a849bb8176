// The reveal: the window stays out of sight until the page has painted (or the reveal time-out passed, or
// the web view failed), then appears at once, in front, with the splash gone.
#include "host/window/host_reveal.h"
#include "host/native_hook/native_hook.h"
#include "host/page/page.h"
#include "host/splash/splash.h"
#include "host/window/host_dwm.h"
#include "host/window/host_window_create.h"
#include "host/window/window.h"
#include "webview/webview.h"

namespace dj {

// Our web view layer runs on a Chromium-family browser, not on a separately installed runtime; so the
// message names what is missing and how to point the program at a browser.
const wchar_t kNoBrowserMessage[] =
    L"未找到可用的浏览器（Edge、Chrome 或 Chromium）。\n可用环境变量 DESKJOTTER_BROWSER 指定浏览器。";

namespace {
bool OursAndNotTheManager(HWND window, const ToolHost& host) {
    if (!window || window == host.window.mainWindow || window == host.splash.splashWindow) return false;
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    return process == ::GetCurrentProcessId();
}

// The user at work in another window of this program while it starts (the tray's or a note's menu open, a
// note being typed in): the manager then appears without taking the keyboard away.
bool UserBusyInAnotherWindowOfOurs(const ToolHost& host) {
    GUITHREADINFO foreground{};
    foreground.cbSize = sizeof(foreground);
    if (::GetGUIThreadInfo(0, &foreground) && (foreground.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) &&
        OursAndNotTheManager(foreground.hwndMenuOwner, host)) {
        return true;
    }
    return OursAndNotTheManager(::GetForegroundWindow(), host);
}

void Reveal(ToolHost& host, bool outOfSight) {
    HWND window = host.window.mainWindow;
    if (Revealed(host) || !window || !::IsWindow(window)) return;
    host.phase = HostPhase::Shown;
    // The engine may have come up before the page and settled that the window stays hidden (the notes
    // show instead); the reveal then ends the splash and the cloak but shows nothing.
    const bool keepHidden = MarkManagerRevealed() == ManagerWish::Hide || outOfSight;
    ::KillTimer(window, TIMER_REVEAL);
    DestroySplashWindow(host);
    SetHostWindowIcons(host);
    SetDwmAttribute(window, kDwmNcRenderingPolicy, kDwmNcRenderingUseWindowStyle);
    ApplyBorderToFrame(host);
    if (keepHidden) ::ShowWindow(window, SW_HIDE);  // shown while cloaked, it must not appear uncloaked
    if (host.window.cloaked) FlushDwm();
    SetDwmAttribute(window, kDwmCloak, FALSE);
    if (host.page.controller) host.page.controller->SetIsVisible(true);
    if (keepHidden) {
        // A later show (tray, hotkey) maximises it then, as the window was left (host_window_proc.cpp).
        ApplyBorderToFrame(host);
        SetDwmAttribute(window, kDwmTransitionsForceDisabled, FALSE);
        return;
    }
    const bool maximize = host.window.startMaximized;
    host.window.startMaximized = false;
    if (UserBusyInAnotherWindowOfOurs(host)) {
        // Windows has no show command that maximises without activating; that start keeps the old way.
        ::ShowWindow(window, maximize ? SW_SHOWMAXIMIZED : SW_SHOWNA);
    } else {
        ::ShowWindow(window, SW_SHOW);
        if (maximize) ::ShowWindow(window, SW_SHOWMAXIMIZED);
        // Not above the notes: at the first run the welcome note is meant to be read beside it.
        ::SetForegroundWindow(window);
    }
    ApplyBorderToFrame(host);
    if (host.page.webview) host.page.webview->PostWebMessageAsString(L"__hostShown");
    SetDwmAttribute(window, kDwmTransitionsForceDisabled, FALSE);
}
}  // namespace

void RevealMainWindow(ToolHost& host) {
    Reveal(host, false);
}
void RevealMainWindowHidden(ToolHost& host) {
    Reveal(host, true);
}

void OnHostWebViewFailed(ToolHost& host) {
    HWND window = host.window.mainWindow;
    if (!window) return;
    // A browser that came up once and cannot be started again ends the page, never the notes.
    if (ShowWebViewLost(host)) return;
    ::KillTimer(window, TIMER_REVEAL);
    // The box needs its window in sight, whatever the engine settled.
    RequestManagerVisibility(ManagerWish::Show);
    if (!Revealed(host)) RevealMainWindow(host);
    ::MessageBoxW(window, kNoBrowserMessage, host.window.windowTitle.c_str(), MB_ICONERROR);
    if (host.window.mainWindow && ::IsWindow(host.window.mainWindow)) ::DestroyWindow(host.window.mainWindow);
}

}  // namespace dj
