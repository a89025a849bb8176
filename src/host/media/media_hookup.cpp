#include "host/media/media.h"

#include "host/media/media_server.h"

namespace dj {

// The mapped folders are read as they are at this moment: a folder mapped by the page's last "mapFolder"
// serves the very next request.
void ServeMappedMedia(ToolHost& host, webview::WebResourceRequestedArgs& args) {
    media::ServeMediaRequest(host.media.mappedFolders, host.config.mediaHost ? host.config.mediaHost : L"",
                             host.page.environment.get(), &args);
}

}  // namespace dj
