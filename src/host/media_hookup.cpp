#include "host/media_hookup.h"

namespace dj {

// Until media serving exists, every request below the media host is answered "not found".
void ServeMappedMedia(ToolHost& host, webview::WebResourceRequestedArgs& args) {
    if (!host.environment) return;
    host.environment->CreateWebResourceResponse(
        nullptr, 404, L"Not Found", L"Content-Length: 0\r\nAccess-Control-Allow-Origin: *\r\n", &args.response);
}

}  // namespace dj
