#pragma once
// The answer to one request of the page, whoever gives it: the host's handler, a virtual host folder, a
// string document. A request nobody answers is refused: nothing the page asks for reaches the network.
#include <windows.h>

#include <string>
#include <vector>

#include "webview/header_text.h"
#include "webview/webview.h"

namespace dj::webview {

struct ResourceAnswer {
    bool answered = false;  // false: the request fails in the page
    int status = 0;
    std::string reason;
    std::vector<HeaderPair> headers;
    std::string body;
};

// The host's response, its body stream read to the end.
ResourceAnswer AnswerFromResponse(const WebResourceResponse& response);
// An HTML document in UTF-8.
ResourceAnswer AnswerWithDocument(const std::string& html);
// The file a URL path names below the folder: 200 (or 206 for a Range), 404 when missing, refused by the
// path rules or a folder; 416 for a range past the end; 500 when it cannot be read.
ResourceAnswer AnswerFromFolder(const std::wstring& folder, const std::string& urlPath,
                                const std::string* rangeHeader, HostResourceAccessKind accessKind);

}  // namespace dj::webview
