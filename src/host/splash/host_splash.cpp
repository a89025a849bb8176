#include "host/splash/splash.h"

#include "host/splash/splash_bar.h"
#include "host/window/window.h"
#include "platform/gdi_scopes.h"
#include "platform/unique_handle.h"

namespace dj {
namespace {

constexpr wchar_t kStatusText[] = L"正在启动，请稍候…";

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    if (left >= right || top >= bottom) return;
    const RECT rect{left, top, right, bottom};
    ::SetDCBrushColor(dc, color);
    ::FillRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

HFONT SplashFont(int height, int weight) {
    return ::CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Microsoft YaHei UI");
}

LRESULT CALLBACK SplashProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* host = static_cast<ToolHost*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (!host) return FALSE;
        host->splash.splashWindow = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
        return TRUE;
    }
    auto* host = reinterpret_cast<ToolHost*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_TIMER:
            if (wParam == kSplashTimerId && host) {
                ::InvalidateRect(window, nullptr, FALSE);
                return 0;
            }
            break;
        case WM_PAINT: {
            PaintScope paint(window);
            if (host) {
                RECT client;
                ::GetClientRect(window, &client);
                PaintSplash(*host, paint.Dc(), client, ::GetTickCount64());
            }
            return 0;
        }
        case WM_PRINTCLIENT:
            if (host) {
                RECT client;
                ::GetClientRect(window, &client);
                PaintSplash(*host, reinterpret_cast<HDC>(wParam), client, ::GetTickCount64());
            }
            return 0;
        case WM_NCDESTROY:
            ::KillTimer(window, kSplashTimerId);
            if (host && host->splash.splashWindow == window) host->splash.splashWindow = nullptr;
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void RegisterSplashClass(ToolHost& host) {
    host.splash.splashClassName = host.window.windowClassName + L".Splash";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = SplashProc;
    wc.hInstance = host.instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = host.splash.splashClassName.c_str();
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        host.splash.splashClassName.clear();
}

void CreateSplashWindow(ToolHost& host) {
    if (host.splash.splashWindow || host.splash.splashClassName.empty() || !host.window.mainWindow) return;
    RECT frame{};
    ::GetWindowRect(host.window.mainWindow, &frame);
    const int x = frame.left + ((frame.right - frame.left) - kSplashWidth) / 2;
    const int y = frame.top + ((frame.bottom - frame.top) - kSplashHeight) / 2;
    // WM_NCCREATE records the handle in the host.
    ::CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                      host.splash.splashClassName.c_str(), L"", WS_POPUP, x, y, kSplashWidth, kSplashHeight,
                      nullptr, nullptr, host.instance, &host);
    HWND splash = host.splash.splashWindow;
    if (!splash) return;
    SetDwmAttribute(splash, kDwmWindowCornerPreference, kDwmCornerRound);
    SetDwmAttribute(splash, kDwmBorderColor, kSplashBorder);
    ::ShowWindow(splash, SW_SHOWNOACTIVATE);
    ::UpdateWindow(splash);
    ::SetTimer(splash, kSplashTimerId, kSplashTimerMs, nullptr);
}

void DestroySplashWindow(ToolHost& host) {
    HWND splash = host.splash.splashWindow;
    host.splash.splashWindow = nullptr;
    if (!splash) return;
    ::KillTimer(splash, kSplashTimerId);
    if (::IsWindow(splash)) ::DestroyWindow(splash);
}

void PaintSplash(const ToolHost& host, HDC dc, const RECT& client, ULONGLONG tickMs) {
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    Fill(dc, 0, 0, width, height, kSplashBackground);
    Fill(dc, 0, 0, width, 3, kSplashAccent);
    if (host.instance && host.config.windowIconId > 0) {
        if (HICON icon = ::LoadIconW(host.instance, MAKEINTRESOURCEW(host.config.windowIconId)))
            ::DrawIconEx(dc, 30, 34, icon, 48, 48, 0, nullptr, DI_NORMAL);
    }

    UniqueGdiObject titleFont(SplashFont(-21, 600));
    UniqueGdiObject statusFont(SplashFont(-13, 400));
    ::SetBkMode(dc, TRANSPARENT);
    {
        SelectScope select(dc, titleFont.Get());
        ::SetTextColor(dc, kSplashTitleText);
        const std::wstring& title =
            host.window.windowTitle.empty() ? host.window.appTitle : host.window.windowTitle;
        RECT titleRect{96, 36, width - 24, 68};
        ::DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &titleRect,
                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    {
        SelectScope select(dc, statusFont.Get());
        ::SetTextColor(dc, kSplashStatusText);
        RECT statusRect{96, 72, width - 24, 98};
        ::DrawTextW(dc, kStatusText, -1, &statusRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }

    Fill(dc, 30, height - 28, width - 30, height - 24, kSplashTrack);
    const SplashBar bar = SplashBarAt(tickMs, width);
    if (!bar.bar.Empty()) {
        Fill(dc, bar.bar.from, height - 28, bar.bar.to, height - 24, kSplashAccent);
        Fill(dc, bar.head.from, height - 28, bar.head.to, height - 24, kSplashHead);
    }
}

}  // namespace dj
