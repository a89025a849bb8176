/*
 * Keeps the web view's documents, request filters, folder mappings and event handlers, and answers
 * the page's resource requests from them. NavigateToString stores the HTML under a number and
 * navigates to a URL carrying that number; AnswerResourceRequest later turns the URL back into the
 * stored text. Other requests go to the host's handlers when a filter matches, then to a mapped
 * folder. Text is kept as UTF-8, converted so that NULs and lone surrogates survive. Once
 * MarkClosed has run, the WebViewCore calls that change state, answer requests or raise events are
 * refused or do nothing.
 */
#include "webview/webview_core.h"

#include <cstdio>

#include "platform/ascii_case.h"
#include "webview/logic/resource_path.h"
#include "webview/logic/uri_filter.h"
#include "webview/wide_text.h"

namespace dj::webview {

namespace {
// A reload of the current string document must still find it; older ones are let go.
constexpr size_t kKeptDocuments = 4;

}  // namespace

// On a non-string message the output is cleared as well, so a caller that ignores the result does
// not go on with an old value.
HRESULT TryGetWebMessageAsString(const WebMessageReceivedArgs& args, std::wstring* text) {
    if (!text) return E_POINTER;
    if (!args.isString) {
        text->clear();
        return E_INVALIDARG;
    }
    *text = args.text;
    return S_OK;
}

// A null value makes this a plain test for presence. When the header is absent, value is left
// untouched.
bool GetHeader(const WebResourceRequest& request, const wchar_t* name, std::wstring* value) {
    if (!name) return false;
    const std::string wanted = WideToUtf8KeepingSurrogates(name);
    for (const HttpHeader& header : request.headers) {
        if (AsciiEqualsIgnoreCase(WideToUtf8KeepingSurrogates(header.name), wanted)) {
            if (value) *value = header.value;
            return true;
        }
    }
    return false;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int statusCode, const wchar_t* reasonPhrase,
                                               const wchar_t* headers,
                                               std::shared_ptr<WebResourceResponse>* response) {
    if (!response) return E_POINTER;
    auto made = std::make_shared<WebResourceResponse>();
    made->content = ComRef<IStream>::Share(content);
    made->statusCode = statusCode;
    // Null texts become empty strings here, so callers may pass null for the reason phrase or the
    // headers.
    made->reasonPhrase = ToWideOrEmpty(reasonPhrase);
    made->headers = ToWideOrEmpty(headers);
    *response = std::move(made);
    return S_OK;
}

HRESULT WebViewCore::NavigateToString(const wchar_t* html) {
    if (closed_) return kClosedResult;
    if (!html) return E_INVALIDARG;
    // Counting up before use gives each string document a URL of its own, even when the same HTML
    // is passed twice. Storing the fifth document drops the one with the lowest number, leaving
    // four.
    const std::uint64_t number = ++documentCounter_;
    documents_[number] = WideToUtf8KeepingSurrogates(html);
    while (documents_.size() > kKeptDocuments) documents_.erase(documents_.begin());
    std::string path = "/";
    path += std::to_string(number);
    path += ".html";
    return Navigate(Utf8ToWideKeepingSurrogates(std::string(kDocumentOrigin) + path).c_str());
}

HRESULT WebViewCore::AddWebResourceRequestedFilter(const wchar_t* uri, WebResourceContext context) {
    if (closed_) return kClosedResult;
    if (!uri) return E_INVALIDARG;
    // Duplicates are kept: a filter added twice needs two removals before it stops matching.
    filters_.push_back({WideToUtf8KeepingSurrogates(uri), context});
    return S_OK;
}

HRESULT WebViewCore::RemoveWebResourceRequestedFilter(const wchar_t* uri, WebResourceContext context) {
    if (closed_) return kClosedResult;
    if (!uri) return E_INVALIDARG;
    const std::string pattern = WideToUtf8KeepingSurrogates(uri);
    for (auto it = filters_.begin(); it != filters_.end(); ++it) {
        // Pattern text and context must both equal what was added; removing with All does not take
        // away a filter added for Image. Only the first match goes, and the return follows at once
        // because erasing invalidates the iterator.
        if (it->pattern == pattern && it->context == context) {
            filters_.erase(it);
            return S_OK;
        }
    }
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HRESULT WebViewCore::SetVirtualHostNameToFolderMapping(const wchar_t* hostName, const wchar_t* folder,
                                                       HostResourceAccessKind accessKind) {
    if (closed_) return kClosedResult;
    if (!hostName || !*hostName || !folder || !*folder) return E_INVALIDARG;
    const std::string host = AsciiLowered(WideToUtf8KeepingSurrogates(hostName));
    if (host.find_first_of("/:\\?#@ ") != std::string::npos) return E_INVALIDARG;
    wchar_t full[MAX_PATH * 4];
    // Made absolute now, so a later change of the current directory does not move the mapping. A
    // result of 0 (failure) or one not below the buffer size (path too long) falls back to the
    // folder as given.
    const DWORD length = ::GetFullPathNameW(folder, static_cast<DWORD>(std::size(full)), full, nullptr);
    std::wstring path =
        (length > 0 && length < std::size(full)) ? std::wstring(full, length) : std::wstring(folder);
    // Mapping a host again replaces its folder and access kind.
    folders_[host] = {std::move(path), accessKind};
    return S_OK;
}

HRESULT WebViewCore::ClearVirtualHostNameToFolderMapping(const wchar_t* hostName) {
    if (closed_) return kClosedResult;
    if (!hostName) return E_INVALIDARG;
    // Lowered as in the setter, so any ASCII casing finds the entry. An unknown host still gives
    // S_OK, unlike removing an unknown filter.
    folders_.erase(AsciiLowered(WideToUtf8KeepingSurrogates(hostName)));
    return S_OK;
}

// After closing, this and the other Add methods return 0, the token that is never a registration.
EventToken WebViewCore::AddNavigationCompleted(NavigationCompletedHandler handler, void* context) {
    return closed_ ? 0 : navigationCompleted_.Add(handler, context);
}
EventToken WebViewCore::AddWebMessageReceived(WebMessageReceivedHandler handler, void* context) {
    return closed_ ? 0 : webMessageReceived_.Add(handler, context);
}
EventToken WebViewCore::AddWebResourceRequested(WebResourceRequestedHandler handler, void* context) {
    return closed_ ? 0 : webResourceRequested_.Add(handler, context);
}
EventToken WebViewCore::AddProcessFailed(ProcessFailedHandler handler, void* context) {
    return closed_ ? 0 : processFailed_.Add(handler, context);
}

// One matching filter is enough. With no filters the result is false, so handlers see no requests
// until the host adds one.
bool WebViewCore::FilterMatches(const std::string& uri, WebResourceContext context) const {
    for (const Filter& filter : filters_)
        if ((filter.context == WebResourceContext::All || filter.context == context) &&
            WildcardMatch(filter.pattern, uri))
            return true;
    return false;
}

// The first source that answers wins: stored documents, then handlers, then folders. An empty
// ResourceAnswer means none of them did.
ResourceAnswer WebViewCore::AnswerResourceRequest(const WebResourceRequest& request,
                                                  WebResourceContext context) {
    if (closed_) return {};
    const std::string uri = WideToUtf8KeepingSurrogates(request.uri);
    const auto url = SplitHttpUrl(uri);
    if (url && ("https://" + url->host) == kDocumentOrigin) {
        std::uint64_t number = 0;
        // "/7.html" yields 7. A path without a number, or a document already dropped, ends with an
        // empty answer here, so requests to the internal origin never reach handlers or folders.
        if (std::sscanf(url->path.c_str(), "/%llu.html", reinterpret_cast<unsigned long long*>(&number)) != 1)
            return {};
        auto it = documents_.find(number);
        return it != documents_.end() ? AnswerWithDocument(it->second) : ResourceAnswer{};
    }
    if (FilterMatches(uri, context) && !webResourceRequested_.Empty()) {
        WebResourceRequestedArgs args;
        args.request = request;
        args.resourceContext = context;
        webResourceRequested_.Raise(static_cast<WebView&>(*this), args);
        // A handler that sets no response only observes the request; it then falls through to the
        // folder mapping.
        if (args.response) return AnswerFromResponse(*args.response);
    }
    if (url) {
        auto it = folders_.find(url->host);
        if (it != folders_.end()) {
            std::string range;
            const bool hasRange = [&] {
                for (const HttpHeader& h : request.headers)
                    if (AsciiEqualsIgnoreCase(WideToUtf8KeepingSurrogates(h.name), "Range")) {
                        range = WideToUtf8KeepingSurrogates(h.value);
                        return true;
                    }
                return false;
            }();
            // A null range tells a request without a Range header from one whose header is empty.
            return AnswerFromFolder(it->second.folder, url->path, hasRange ? &range : nullptr,
                                    it->second.access);
        }
    }
    return {};
}

void WebViewCore::RaiseNavigationCompleted(const NavigationCompletedArgs& args) {
    if (closed_) return;
    NavigationCompletedArgs copy = args;
    navigationCompleted_.Raise(static_cast<WebView&>(*this), copy);
}

void WebViewCore::RaiseWebMessageReceived(const WebMessageReceivedArgs& args) {
    // The setting is read for each message; while it is off, messages are dropped, not held for
    // later.
    if (closed_ || !settings_.isWebMessageEnabled) return;
    WebMessageReceivedArgs copy = args;
    webMessageReceived_.Raise(static_cast<WebView&>(*this), copy);
}

void WebViewCore::RaiseProcessFailed(const ProcessFailedArgs& args) {
    if (closed_) return;
    ProcessFailedArgs copy = args;
    processFailed_.Raise(static_cast<WebView&>(*this), copy);
}

void WebViewCore::MarkClosed() {
    // Set before the lists are cleared, so from here on no Add method can register a handler
    // again.
    closed_ = true;
    processFailed_.Clear();
    navigationCompleted_.Clear();
    webMessageReceived_.Clear();
    webResourceRequested_.Clear();
}

}  // namespace dj::webview
