#include "host/splash/splash.h"

#include "host/splash/splash_bar.h"
#include "host/window/window.h"
#include "platform/dpi_scale.h"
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
    // At the main window's scale: it shows on the same monitor.
    const int width = ScaleToDpi(kSplashWidth, host.window.dpi);
    const int height = ScaleToDpi(kSplashHeight, host.window.dpi);
    const int x = frame.left + ((frame.right - frame.left) - width) / 2;
    const int y = frame.top + ((frame.bottom - frame.top) - height) / 2;
    // WM_NCCREATE records the handle in the host.
    ::CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                      host.splash.splashClassName.c_str(), L"", WS_POPUP, x, y, width, height, nullptr,
                      nullptr, host.instance, &host);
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
    // Every size is given at 100% and drawn at the main window's scale.
    const auto px = [&host](int at96) { return ScaleToDpi(at96, host.window.dpi); };
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    Fill(dc, 0, 0, width, height, kSplashBackground);
    Fill(dc, 0, 0, width, px(3), kSplashAccent);
    if (host.instance && host.config.windowIconId > 0) {
        if (HICON icon = ::LoadIconW(host.instance, MAKEINTRESOURCEW(host.config.windowIconId)))
            ::DrawIconEx(dc, px(30), px(34), icon, px(48), px(48), 0, nullptr, DI_NORMAL);
    }

    UniqueGdiObject titleFont(SplashFont(-px(21), 600));
    UniqueGdiObject statusFont(SplashFont(-px(13), 400));
    ::SetBkMode(dc, TRANSPARENT);
    {
        SelectScope select(dc, titleFont.Get());
        ::SetTextColor(dc, kSplashTitleText);
        const std::wstring& title =
            host.window.windowTitle.empty() ? host.window.appTitle : host.window.windowTitle;
        RECT titleRect{px(96), px(36), width - px(24), px(68)};
        ::DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &titleRect,
                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    {
        SelectScope select(dc, statusFont.Get());
        ::SetTextColor(dc, kSplashStatusText);
        RECT statusRect{px(96), px(72), width - px(24), px(98)};
        ::DrawTextW(dc, kStatusText, -1, &statusRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }

    const int trackTop = height - px(28);
    const int trackBottom = height - px(24);
    Fill(dc, px(30), trackTop, width - px(30), trackBottom, kSplashTrack);
    // The bar moves over the track as it does at 100%, its spans scaled.
    const SplashBar bar = SplashBarAt(tickMs, UnscaleFromDpi(width, host.window.dpi));
    if (!bar.bar.Empty()) {
        Fill(dc, px(bar.bar.from), trackTop, px(bar.bar.to), trackBottom, kSplashAccent);
        Fill(dc, px(bar.head.from), trackTop, px(bar.head.to), trackBottom, kSplashHead);
    }
}

}  // namespace dj
