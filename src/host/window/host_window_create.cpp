// Creating the main window: its first place (stored or default, fitted to a monitor), the window itself,
// its DWM set-up, its hidden start and the splash.
#include <windows.h>

#include <shellapi.h>

#include "host/bridge/bridge.h"
#include "host/native_hook/native_hook.h"
#include "host/splash/splash.h"
#include "host/window/host_dwm.h"
#include "host/window/host_initial_placement.h"
#include "host/window/host_window_create.h"
#include "host/window/window.h"

namespace dj {
namespace {

constexpr UINT kCopyGlobalData = 0x0049;  // WM_COPYGLOBALDATA, which file drops use across integrity levels

}  // namespace

void SetHostWindowIcons(const ToolHost& host) {
    if (!host.instance || host.config.windowIconId <= 0 || !host.window.mainWindow) return;
    HICON icon = ::LoadIconW(host.instance, MAKEINTRESOURCEW(host.config.windowIconId));
    if (!icon) return;
    ::SendMessageW(host.window.mainWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    ::SendMessageW(host.window.mainWindow, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

void ApplyBorderToFrame(const ToolHost& host) {
    if (host.window.mainWindow)
        SetDwmAttribute(host.window.mainWindow, kDwmBorderColor, host.window.borderColor);
}

bool CreateMainWindow(ToolHost& host) {
    const HostRect place = ComputeInitialPlacement(host);
    // WM_NCCREATE stores the handle in the host.
    ::CreateWindowExW(WS_EX_APPWINDOW, host.window.windowClassName.c_str(), host.window.windowTitle.c_str(),
                      WS_POPUP | WS_CLIPCHILDREN | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                      place.left, place.top, place.Width(), place.Height(), nullptr, nullptr, host.instance,
                      &host);
    HWND window = host.window.mainWindow;
    if (!window) return false;
    // The system's word on the window's scale; the placement's monitor was foreseen from its rectangle.
    if (const int dpi = static_cast<int>(::GetDpiForWindow(window)); dpi > 0) host.window.dpi = dpi;

    // The window shows at its reveal, once the page has painted; until then the engine keeps its wishes.
    PublishEngineHostLink({window, &HostEventSink, &host, true});

    ::DragAcceptFiles(window, TRUE);
    for (UINT message : {static_cast<UINT>(WM_DROPFILES), static_cast<UINT>(WM_COPYDATA), kCopyGlobalData})
        ::ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW, nullptr);
    SetHostWindowIcons(host);

    ExtendFrameByOnePixel(window);
    SetDwmAttribute(window, kDwmWindowCornerPreference, kDwmCornerRound);
    SetDwmAttribute(window, kDwmUseImmersiveDarkMode, TRUE);
    SetDwmAttribute(window, kDwmBorderColor, host.window.borderColor);
    SetDwmAttribute(window, kDwmNcRenderingPolicy, kDwmNcRenderingDisabled);
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);

    host.window.cloaked = CloakWindow(window);
    SetDwmAttribute(window, kDwmTransitionsForceDisabled, TRUE);
    // Cloaked, the window counts as shown for the system and the web view while nobody sees it; without a
    // working cloak it stays hidden until the reveal.
    if (host.window.cloaked) ::ShowWindow(window, SW_SHOWNOACTIVATE);

    CreateSplashWindow(host);
    return true;
}

}  // namespace dj
