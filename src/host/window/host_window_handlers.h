#pragma once
// The main window's message handlers, called from its window procedure; internal to the host window.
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
void OnHostTimer(ToolHost& host, UINT_PTR id);
void OnHostClose(ToolHost& host);
void OnHostDestroy(ToolHost& host);
void OnHostWebViewFailed(ToolHost& host);
void OnHostShutdownDone(ToolHost& host);
void OnHostExitRequest(ToolHost& host);
void OnHostNcActivate(ToolHost& host);
void ToggleMaximized(HWND window);
// WM_COPYDATA: a second instance's command line.
void ReceiveHandOver(ToolHost& host, const COPYDATASTRUCT* data);

// The border colour on the frame (a no-op where the system has no such attribute).
void ApplyBorderToFrame(const ToolHost& host);
// The window's big and small icons from the configured icon resource.
void SetHostWindowIcons(const ToolHost& host);

}  // namespace dj
