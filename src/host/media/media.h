#pragma once
// The media part of the web tool host, as the other parts see it: the one call point from the web view's
// resource requests to the media serving of the mapped folders (media_server.h, which its benchmark
// drives directly).
#include "host/media/media_server.h"
#include "host/window/window.h"
#include "webview/webview.h"

namespace dj {

void ServeMappedMedia(ToolHost& host, webview::WebResourceRequestedArgs& args);

}  // namespace dj
