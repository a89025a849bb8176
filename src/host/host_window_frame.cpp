// The frame of the main window: the resize ring, the minimum size, the border-coloured background and the
// web view's rectangle, which follows a sizing drag at most every 15 ms.
#include <windowsx.h>

#include "host/host_dwm.h"
#include "host/host_frame.h"
#include "host/host_initial_placement.h"
#include "host/host_window.h"
#include "host/host_window_handlers.h"
#include "notewindow/gdi_scopes.h"
#include "webview/webview.h"

namespace dj {
namespace {

constexpr UINT kLiveResizePeriodMs = 15;

static_assert(kHitClient == HTCLIENT && kHitLeft == HTLEFT && kHitRight == HTRIGHT && kHitTop == HTTOP &&
              kHitTopLeft == HTTOPLEFT && kHitTopRight == HTTOPRIGHT && kHitBottom == HTBOTTOM &&
              kHitBottomLeft == HTBOTTOMLEFT && kHitBottomRight == HTBOTTOMRIGHT);

}  // namespace

LRESULT OnHostNcHitTest(ToolHost& host, LPARAM lParam) {
    HWND window = host.mainWindow;
    if (::IsZoomed(window)) return HTCLIENT;
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(window, &point);
    RECT client;
    ::GetClientRect(window, &client);
    return HostHitTest(point.x, point.y, client.right, client.bottom, false);
}

void OnHostGetMinMaxInfo(const ToolHost& host, MINMAXINFO* info) {
    const HostSize minimum = HostMinimumSize(host.config);
    info->ptMinTrackSize.x = minimum.width;
    info->ptMinTrackSize.y = minimum.height;
}

void PaintHostWindow(const ToolHost& host, HDC dc, const RECT& client) {
    ::SetDCBrushColor(dc, host.borderColor);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

void OnHostPaint(ToolHost& host) {
    PaintScope paint(host.mainWindow);
    RECT client;
    ::GetClientRect(host.mainWindow, &client);
    PaintHostWindow(host, paint.Dc(), client);
}

void OnHostSizing(ToolHost& host) {
    if (host.liveResize) return;
    host.liveResize = ::SetTimer(host.mainWindow, TIMER_LIVE_RESIZE, kLiveResizePeriodMs, nullptr) != 0;
}

void OnHostExitSizeMove(ToolHost& host) {
    if (host.liveResize) {
        ::KillTimer(host.mainWindow, TIMER_LIVE_RESIZE);
        host.liveResize = false;
    }
    UpdateWebViewBounds(host);
    SaveWindowPlacement(host);
}

void OnHostNcActivate(ToolHost& host) {
    ApplyBorderToFrame(host);
}

void ToggleMaximized(HWND window) {
    ::ShowWindow(window, ::IsZoomed(window) ? SW_RESTORE : SW_SHOWMAXIMIZED);
}

void UpdateWebViewBounds(ToolHost& host) {
    if (!host.controller || !host.mainWindow || ::IsIconic(host.mainWindow)) return;
    RECT client;
    ::GetClientRect(host.mainWindow, &client);
    const HostRect inner = WebViewRect(client.right, client.bottom, ::IsZoomed(host.mainWindow) != FALSE);
    const RECT bounds{inner.left, inner.top, inner.right, inner.bottom};
    if (host.boundsValid && ::EqualRect(&bounds, &host.lastBounds)) return;
    host.lastBounds = bounds;
    host.boundsValid = true;
    host.controller->SetBounds(bounds);
}

}  // namespace dj
