#pragma once
// The main window's frame as its window procedure hands it over: the resize ring's hit test and painting,
// the notice painted while there is no page, sizing and the web view's bounds.
#include <windows.h>

#include "host/window/tool_host_state.h"

namespace dj {

LRESULT OnHostNcHitTest(ToolHost& host, LPARAM lParam);
void OnHostGetMinMaxInfo(const ToolHost& host, MINMAXINFO* info);
void PaintHostWindow(const ToolHost& host, HDC dc, const RECT& client);
void OnHostPaint(ToolHost& host);
// A click on the window itself, which happens only where no page covers it: a notice that offers a retry
// retries; otherwise the window is dragged, as the page's caption would.
void OnHostLeftButtonDown(ToolHost& host);
void OnHostSizing(ToolHost& host);
void OnHostExitSizeMove(ToolHost& host);
void OnHostNcActivate(ToolHost& host);
// The window reached a monitor of another scale: it takes the suggested rectangle (screen pixels), and the
// ring, the minimum size and the web view's bounds follow dpi.
void OnHostDpiChanged(ToolHost& host, int dpi, const RECT& suggested);
void ToggleMaximized(HWND window);

}  // namespace dj
