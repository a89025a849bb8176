#pragma once
// The one call point from the web view's resource requests to the media serving of the mapped folders.
#include "host/window/tool_host_state.h"
#include "webview/webview.h"

namespace dj {

void ServeMappedMedia(ToolHost& host, webview::WebResourceRequestedArgs& args);

}  // namespace dj
