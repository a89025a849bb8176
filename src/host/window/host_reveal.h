#pragma once
// The reveal's other ways beside RevealMainWindow (window.h).
#include "host/window/tool_host_state.h"

namespace dj {

// The reveal with the window kept out of sight: the start is over, the splash and the cloak are gone, but
// nothing is shown (an exit asked for before the page painted).
void RevealMainWindowHidden(ToolHost& host);
// WM_HOST_WEBVIEW_FAILED: no web view could be started.
void OnHostWebViewFailed(ToolHost& host);

}  // namespace dj
