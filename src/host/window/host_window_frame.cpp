// The frame of the main window: the resize ring, the minimum size, the border-coloured background and the
// web view's rectangle, which follows a sizing drag at most every 15 ms.
#include <windowsx.h>

#include "host/page/page.h"
#include "host/window/host_dwm.h"
#include "host/window/host_frame.h"
#include "host/window/host_initial_placement.h"
#include "host/window/host_window_create.h"
#include "host/window/host_window_frame.h"
#include "host/window/window.h"
#include "platform/dpi_scale.h"
#include "platform/gdi_scopes.h"
#include "platform/unique_handle.h"
#include "webview/webview.h"

namespace dj {
namespace {

constexpr UINT kLiveResizePeriodMs = 15;

static_assert(kHitClient == HTCLIENT && kHitLeft == HTLEFT && kHitRight == HTRIGHT && kHitTop == HTTOP &&
              kHitTopLeft == HTTOPLEFT && kHitTopRight == HTTOPRIGHT && kHitBottom == HTBOTTOM &&
              kHitBottomLeft == HTBOTTOMLEFT && kHitBottomRight == HTBOTTOMRIGHT);

// The notice of a window without its page, centred in the page's place, in the splash's face and sizes.
void PaintPageNotice(const ToolHost& host, HDC dc, const RECT& client) {
    const int margin = ScaleToDpi(40, host.window.dpi);
    UniqueGdiObject font(::CreateFontW(-ScaleToDpi(15, host.window.dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                       CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Microsoft YaHei UI"));
    SelectScope selected(dc, font.Get());
    // Light text on a dark theme, dark text on a light one.
    const COLORREF back = host.window.borderColor;
    const int luminance = (GetRValue(back) * 299 + GetGValue(back) * 587 + GetBValue(back) * 114) / 1000;
    ::SetTextColor(dc, luminance < 128 ? RGB(0xD8, 0xDE, 0xE9) : RGB(0x33, 0x38, 0x40));
    ::SetBkMode(dc, TRANSPARENT);
    RECT measure{client.left + margin, 0, client.right - margin, 0};
    ::DrawTextW(dc, host.page.pageNotice.c_str(), -1, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
    const int height = measure.bottom - measure.top;
    RECT text{client.left + margin, client.top + (client.bottom - client.top - height) / 2,
              client.right - margin, 0};
    text.bottom = text.top + height;
    ::DrawTextW(dc, host.page.pageNotice.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK);
}

}  // namespace

LRESULT OnHostNcHitTest(ToolHost& host, LPARAM lParam) {
    HWND window = host.window.mainWindow;
    if (::IsZoomed(window)) return HTCLIENT;
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(window, &point);
    RECT client;
    ::GetClientRect(window, &client);
    return HostHitTest(point.x, point.y, client.right, client.bottom, false, host.window.dpi);
}

void OnHostGetMinMaxInfo(const ToolHost& host, MINMAXINFO* info) {
    const HostSize minimum = HostScaledSize(HostMinimumSize(host.config), host.window.dpi);
    info->ptMinTrackSize.x = minimum.width;
    info->ptMinTrackSize.y = minimum.height;
}

void PaintHostWindow(const ToolHost& host, HDC dc, const RECT& client) {
    ::SetDCBrushColor(dc, host.window.borderColor);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
    if (!host.page.pageNotice.empty()) PaintPageNotice(host, dc, client);
}

void OnHostLeftButtonDown(ToolHost& host) {
    if (host.page.pageNoticeOffersRetry) {
        RetryWebView(host);
        return;
    }
    ::ReleaseCapture();
    ::SendMessageW(host.window.mainWindow, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void OnHostPaint(ToolHost& host) {
    PaintScope paint(host.window.mainWindow);
    RECT client;
    ::GetClientRect(host.window.mainWindow, &client);
    PaintHostWindow(host, paint.Dc(), client);
}

void OnHostSizing(ToolHost& host) {
    if (host.window.liveResize) return;
    host.window.liveResize =
        ::SetTimer(host.window.mainWindow, TIMER_LIVE_RESIZE, kLiveResizePeriodMs, nullptr) != 0;
}

void OnHostExitSizeMove(ToolHost& host) {
    if (host.window.liveResize) {
        ::KillTimer(host.window.mainWindow, TIMER_LIVE_RESIZE);
        host.window.liveResize = false;
    }
    UpdateWebViewBounds(host);
    SaveWindowPlacement(host);
}

void OnHostDpiChanged(ToolHost& host, int dpi, const RECT& suggested) {
    if (dpi <= 0) return;
    host.window.dpi = dpi;
    // The system's rectangle keeps the window on the monitor that asked for the scale; the ring, the
    // minimum size and the web view follow from the new DPI.
    ::SetWindowPos(host.window.mainWindow, nullptr, suggested.left, suggested.top,
                   suggested.right - suggested.left, suggested.bottom - suggested.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateWebViewBounds(host);
    ::InvalidateRect(host.window.mainWindow, nullptr, TRUE);
}

void OnHostNcActivate(ToolHost& host) {
    ApplyBorderToFrame(host);
}

void ToggleMaximized(HWND window) {
    ::ShowWindow(window, ::IsZoomed(window) ? SW_RESTORE : SW_SHOWMAXIMIZED);
}

void UpdateWebViewBounds(ToolHost& host) {
    if (!host.page.controller || !host.window.mainWindow || ::IsIconic(host.window.mainWindow)) return;
    RECT client;
    ::GetClientRect(host.window.mainWindow, &client);
    const HostRect inner = WebViewRect(client.right, client.bottom,
                                       ::IsZoomed(host.window.mainWindow) != FALSE, host.window.dpi);
    const RECT bounds{inner.left, inner.top, inner.right, inner.bottom};
    if (host.window.boundsValid && ::EqualRect(&bounds, &host.window.lastBounds)) return;
    host.window.lastBounds = bounds;
    host.window.boundsValid = true;
    host.page.controller->SetBounds(bounds);
}

}  // namespace dj
