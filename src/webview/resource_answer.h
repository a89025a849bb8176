#pragma once
// The answer to one request of the page, whoever gives it: the host's handler, a virtual host folder, a
// string document. A request nobody answers is refused: nothing the page asks for reaches the network.
#include <windows.h>

#include <string>
#include <vector>

#include "webview/logic/header_text.h"
#include "webview/webview.h"

namespace dj::webview {

struct ResourceAnswer {
    bool answered = false;  // false: the request fails in the page
    int status = 0;
    std::string reason;
    std::vector<HeaderPair> headers;
    std::string body;
    // When set, the body is this stream from its current position to its end, read only as it is sent, so
    // that a large body never sits in memory whole. Any thread may read it (memory and file streams).
    ComRef<IStream> bodyStream;
};

// The host's response; its body stream is kept, not read.
ResourceAnswer AnswerFromResponse(const WebResourceResponse& response);
// Reads a body stream into body (at most a bound; the rest is left unread) and lets the stream go.
void ReadBodyStream(ResourceAnswer* answer);
// An HTML document in UTF-8.
ResourceAnswer AnswerWithDocument(const std::string& html);
// The file a URL path names below the folder: 200 (or 206 for a Range), 404 when missing, refused by the
// path rules or a folder; 416 for a range past the end; 500 when it cannot be read.
ResourceAnswer AnswerFromFolder(const std::wstring& folder, const std::string& urlPath,
                                const std::string* rangeHeader, HostResourceAccessKind accessKind);

}  // namespace dj::webview
