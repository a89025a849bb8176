#pragma once
// The scripted backend's page, for tests: a test sees what the host did to the page (document scripts,
// navigations, posted messages, executed scripts, forwarded input) and acts as the page (posts messages,
// completes navigations, issues resource requests). No browser is involved.
#include <string>
#include <vector>

#include "webview/webview.h"

namespace dj::webview::scripted {

struct PostedMessage {
    bool asJson = false;  // PostWebMessageAsJson; otherwise PostWebMessageAsString
    std::wstring text;
};

struct ResourceReply {
    bool answered = false;  // false: the request was refused
    int status = 0;
    std::wstring reason;
    std::vector<HttpHeader> headers;
    std::string body;
};

class Page {
  public:
    virtual ~Page() = default;
    virtual std::vector<std::wstring> DocumentScripts() const = 0;  // installed now, in order
    virtual std::vector<std::wstring> Navigations() const = 0;      // URLs, a string document's included
    virtual std::vector<PostedMessage> PostedMessages() const = 0;
    virtual std::vector<std::wstring> ExecutedScripts() const = 0;
    // Input the controller forwarded to the page, one line each: "keydown 65", "char a", "keyup 65",
    // "mousedown 10,20 left 1", "mouseup ...", "mousemove ...", "wheel 10,20 0,120", "compose text 2",
    // "commit text", "cancel", "drop path|path 10,20", "copy", "cut", "paste", "reload".
    virtual std::vector<std::wstring> InputLog() const = 0;
    // What ExecuteScript answers from now on (JSON text); "null" at first.
    virtual void SetScriptResult(const std::wstring& json) = 0;
    // The page's own messages and navigation end; the host's handlers run later on the UI thread.
    virtual void PostString(const std::wstring& text) = 0;
    virtual void PostJson(const std::wstring& json, const std::vector<std::wstring>& filePaths = {}) = 0;
    virtual void CompleteNavigation(bool success = true, int httpStatusCode = 200) = 0;
    // The browser or the page's renderer ends; the host's process-failed handlers run later on the UI thread.
    virtual void FailProcess(ProcessFailedKind kind) = 0;
    // A request of the page, answered now (handlers run inside this call).
    virtual ResourceReply Request(const std::wstring& uri, const std::vector<HttpHeader>& headers = {},
                                  WebResourceContext context = WebResourceContext::Other) = 0;
};

// The page behind a web view of the scripted backend; null for any other web view.
Page* PageOf(WebView& webview);

}  // namespace dj::webview::scripted
