// The main window class and its window procedure: binds the ToolHost in WM_NCCREATE and hands each message
// to its named handler.
#include <windowsx.h>

#include "host/bridge/bridge.h"
#include "host/splash/splash.h"
#include "host/window/host_close.h"
#include "host/window/host_reveal.h"
#include "host/window/host_single_instance.h"
#include "host/window/host_window_frame.h"
#include "host/window/window.h"
#include "platform/window_in_front.h"

namespace dj {
namespace {

ToolHost* HostOf(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* host = static_cast<ToolHost*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (host) {
            host->window.mainWindow = window;
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
        }
        return host;
    }
    return reinterpret_cast<ToolHost*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE && !reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams) return FALSE;
    ToolHost* host = HostOf(window, message, lParam);
    if (!host) return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            if (host->window.mainWindow == window) host->window.mainWindow = nullptr;
            return ::DefWindowProcW(window, message, wParam, lParam);
        case WM_NCCALCSIZE:
            // The client area is the whole window: the page draws its own caption.
            if (wParam) return 0;
            return ::DefWindowProcW(window, message, wParam, lParam);
        case WM_NCPAINT:
            return 0;
        case WM_ACTIVATE:
            LeaveTopmostBandWhenDeactivated(window, wParam, lParam);
            return ::DefWindowProcW(window, message, wParam, lParam);
        case WM_NCACTIVATE:
            OnHostNcActivate(*host);
            return TRUE;
        case WM_NCHITTEST:
            return OnHostNcHitTest(*host, lParam);
        case WM_NCLBUTTONDBLCLK:
            if (wParam != HTCAPTION) return ::DefWindowProcW(window, message, wParam, lParam);
            ToggleMaximized(window);
            return 0;
        case WM_DPICHANGED:
            OnHostDpiChanged(*host, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_GETMINMAXINFO:
            OnHostGetMinMaxInfo(*host, reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_ERASEBKGND: {
            RECT client;
            ::GetClientRect(window, &client);
            PaintHostWindow(*host, reinterpret_cast<HDC>(wParam), client);
            return 1;
        }
        case WM_PAINT:
            OnHostPaint(*host);
            return 0;
        case WM_PRINTCLIENT: {
            RECT client;
            ::GetClientRect(window, &client);
            PaintHostWindow(*host, reinterpret_cast<HDC>(wParam), client);
            return 0;
        }
        case WM_LBUTTONDOWN:
            OnHostLeftButtonDown(*host);
            return 0;
        case WM_SHOWWINDOW:
            // A window kept hidden at its reveal but stored maximised is maximised when it first shows.
            if (wParam && Revealed(*host) && host->window.startMaximized) {
                host->window.startMaximized = false;
                ::PostMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            }
            return ::DefWindowProcW(window, message, wParam, lParam);
        case WM_SIZE:
            if (!host->window.liveResize) UpdateWebViewBounds(*host);
            return 0;
        case WM_SIZING:
            OnHostSizing(*host);
            return TRUE;
        case WM_EXITSIZEMOVE:
            OnHostExitSizeMove(*host);
            return 0;
        case WM_TIMER:
            OnHostTimer(*host, wParam);
            return 0;
        case WM_CLOSE:
            OnHostClose(*host);
            return 0;
        case WM_DESTROY:
            OnHostDestroy(*host);
            return 0;
        case WM_DROPFILES:
            OnHostDropFiles(*host, reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_COPYDATA:
            ReceiveHandOver(*host, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            return TRUE;
        case WM_HOST_RUN_RESULT:
            OnHostRunResult(*host, lParam);
            return 0;
        case WM_HOST_WEBVIEW_FAILED:
            OnHostWebViewFailed(*host);
            return 0;
        case WM_HOST_FIRST_FRAME:
            if (!Revealed(*host)) RevealMainWindow(*host);
            return 0;
        case WM_HOST_CLOSE_READY:
            BeginFinalClose(*host);
            return 0;
        case WM_HOST_SHUTDOWN_DONE:
            OnHostShutdownDone(*host);
            return 0;
        case WM_HOST_POST_JSON:
            OnHostPostJson(*host, lParam);
            return 0;
        case WM_HOST_EXIT:
            OnHostExitRequest(*host);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterHostClasses(ToolHost& host) {
    HICON icon = nullptr;
    if (host.instance && host.config.windowIconId > 0)
        icon = ::LoadIconW(host.instance, MAKEINTRESOURCEW(host.config.windowIconId));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = host.instance;
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = ::CreateSolidBrush(host.window.themeColor);
    wc.lpszClassName = host.window.windowClassName.c_str();
    if (!::RegisterClassExW(&wc)) {
        const DWORD error = ::GetLastError();
        if (wc.hbrBackground) ::DeleteObject(wc.hbrBackground);
        if (error != ERROR_CLASS_ALREADY_EXISTS) return false;
    }
    RegisterSplashClass(host);
    return true;
}

}  // namespace dj
