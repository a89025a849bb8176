#pragma once
// Serving the page's requests below the media host ("https://media.local/<key>/<path>") from the folders
// the page had mapped: the one entry point the host's WebResourceRequested handler calls.
#include <windows.h>

#include <map>
#include <string>
#include <string_view>

#include "webview/webview.h"

namespace dj::media {

// The mapped folders: folder key (the decimal text that stands after the media host in a base URL,
// "1", "2", ...) -> the folder's absolute path as it was mapped (letter case kept; a trailing '\' or
// none). The host owns it, adds to it on the UI thread and hands it here for every request; a key is
// matched exactly.
using MediaFolders = std::map<std::wstring, std::wstring>;

// Answers one resource request when its URI is below "https://" + mediaHost + "/" (ASCII letter case
// ignored): 200 with the whole file, 206 with a range of at most 4 MiB, 416 for a range past the end, 404
// for anything missing or refused, 500 when the file cannot be read. A request that is not below the
// media host, or no environment or arguments, is left unanswered (S_OK). A failure to create the
// response is returned and the request stays unanswered. Call it on the UI thread.
HRESULT ServeMediaRequest(const MediaFolders& folders, std::wstring_view mediaHost,
                          webview::Environment* environment, webview::WebResourceRequestedArgs* args);

}  // namespace dj::media
