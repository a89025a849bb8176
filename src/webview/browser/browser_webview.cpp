#include <optional>

#include "platform/base64.h"
#include "webview/browser/browser_objects.h"
#include "webview/browser/page_shim.h"
#include "webview/browser/wine_host.h"
#include "webview/wide_text.h"

namespace dj::webview::browser {

namespace {

bool IsError(const JsonValue& answer) {
    return answer.Find("error") != nullptr;
}
JsonValue Object() {
    return JsonValue::Object();
}
JsonValue Text(std::string_view text) {
    return JsonValue::String(std::string(text));
}

WebResourceContext ContextOf(const std::string& type) {
    static const struct {
        const char* name;
        WebResourceContext context;
    } kTypes[] = {
        {"Document", WebResourceContext::Document},
        {"Stylesheet", WebResourceContext::Stylesheet},
        {"Image", WebResourceContext::Image},
        {"Media", WebResourceContext::Media},
        {"Font", WebResourceContext::Font},
        {"Script", WebResourceContext::Script},
        {"TextTrack", WebResourceContext::TextTrack},
        {"XHR", WebResourceContext::XmlHttpRequest},
        {"Fetch", WebResourceContext::Fetch},
        {"EventSource", WebResourceContext::EventSource},
        {"WebSocket", WebResourceContext::WebSocket},
        {"Manifest", WebResourceContext::Manifest},
        {"SignedExchange", WebResourceContext::SignedExchange},
        {"Ping", WebResourceContext::Ping},
        {"CSPViolationReport", WebResourceContext::CspViolationReport},
    };
    for (const auto& entry : kTypes)
        if (type == entry.name) return entry.context;
    return WebResourceContext::Other;
}

// A reason phrase travels in the status line: no line breaks, and nothing at all rather than a bad one.
std::string SafeReason(const std::string& reason) {
    for (const char c : reason)
        if (c == '\r' || c == '\n' || static_cast<unsigned char>(c) < 0x20) return {};
    return reason;
}

// The browser reads one protocol command into a buffer of at most 100 MiB and drops the connection (and
// with it ends) for a longer one. A fulfilled body is carried base64-encoded inside one command, so its
// encoded text stays below this, which leaves room for the rest of the command: bodies up to 72 MiB.
constexpr std::uint64_t kMaxCarriedBase64 = 96u << 20;

std::uint64_t Base64Length(std::uint64_t bytes) {
    return (bytes + 2) / 3 * 4;
}

// What is left of a stream from its position; nothing when the stream does not tell.
std::optional<std::uint64_t> RemainingBytes(IStream* stream) {
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return std::nullopt;
    LARGE_INTEGER zero{};
    ULARGE_INTEGER position{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &position))) return std::nullopt;
    return stat.cbSize.QuadPart > position.QuadPart ? stat.cbSize.QuadPart - position.QuadPart : 0;
}

}  // namespace

BrowserWebView::BrowserWebView(std::shared_ptr<UiQueue> queue, std::shared_ptr<Session> session)
    : WebViewCore(std::move(queue)), session_(std::move(session)) {}

HRESULT BrowserWebView::AddScriptToExecuteOnDocumentCreated(const wchar_t* script, ScriptAddedHandler handler,
                                                            void* context) {
    if (Closed()) return kClosedResult;
    if (!script) return E_INVALIDARG;
    JsonValue params = Object();
    params.Set("source", Text(WideToUtf8KeepingSurrogates(script)));
    session_->Send("Page.addScriptToEvaluateOnNewDocument", std::move(params),
                   [handler, context](const JsonValue& answer, auto&) {
                       if (!handler) return;
                       if (IsError(answer)) {
                           handler(context, E_FAIL, nullptr);
                           return;
                       }
                       const std::wstring id =
                           Utf8ToWideKeepingSurrogates(answer.Get("result").Get("identifier").AsString());
                       handler(context, S_OK, id.c_str());
                   });
    return S_OK;
}

HRESULT BrowserWebView::RemoveScriptToExecuteOnDocumentCreated(const wchar_t* id) {
    if (Closed()) return kClosedResult;
    if (!id) return E_INVALIDARG;
    JsonValue params = Object();
    params.Set("identifier", Text(WideToUtf8KeepingSurrogates(id)));
    session_->Send("Page.removeScriptToEvaluateOnNewDocument", std::move(params));
    return S_OK;
}

HRESULT BrowserWebView::Navigate(const wchar_t* uri) {
    if (Closed()) return kClosedResult;
    if (!uri || !std::wcschr(uri, L':')) return E_INVALIDARG;
    // Script switching takes effect with the next document, as the platform's setting does.
    if (scriptsDisabled_ == settings_.isScriptEnabled) {
        scriptsDisabled_ = !settings_.isScriptEnabled;
        JsonValue params = Object();
        params.Set("value", JsonValue::Bool(scriptsDisabled_));
        session_->Send("Emulation.setScriptExecutionDisabled", std::move(params));
    }
    navigated_ = true;
    pendingNavigation_ = NextNavigationId();
    SetSource(uri);
    JsonValue params = Object();
    params.Set("url", Text(WideToUtf8KeepingSurrogates(uri)));
    session_->Send("Page.navigate", std::move(params));
    return S_OK;
}

void BrowserWebView::Reload() {
    if (Closed()) return;
    navigated_ = true;
    pendingNavigation_ = NextNavigationId();
    session_->Send("Page.reload", Object());
}

HRESULT BrowserWebView::ExecuteScript(const wchar_t* script, ExecuteScriptHandler handler, void* context) {
    if (Closed()) return kClosedResult;
    if (!script) return E_INVALIDARG;
    JsonValue params = Object();
    params.Set("expression", Text(WideToUtf8KeepingSurrogates(script)));
    params.Set("returnByValue", JsonValue::Bool(true));
    session_->Send("Runtime.evaluate", std::move(params), [handler, context](const JsonValue& answer, auto&) {
        if (!handler) return;
        if (IsError(answer)) {
            handler(context, E_FAIL, nullptr);
            return;
        }
        const JsonValue& result = answer.Get("result");
        // A thrown error or an undefined value both come back as null, as with the platform.
        std::string json = "null";
        if (!result.Find("exceptionDetails")) {
            if (const JsonValue* value = result.Get("result").Find("value")) json = SerializeJson(*value);
        }
        const std::wstring text = Utf8ToWideKeepingSurrogates(json);
        handler(context, S_OK, text.c_str());
    });
    return S_OK;
}

HRESULT BrowserWebView::PostWebMessageAsJson(const wchar_t* json) {
    if (Closed()) return kClosedResult;
    if (!json) return E_INVALIDARG;
    const std::string text = WideToUtf8KeepingSurrogates(json);
    if (!ParseJson(text)) return E_INVALIDARG;
    if (!settings_.isWebMessageEnabled) return E_ACCESSDENIED;
    JsonValue params = Object();
    params.Set("expression", Text(DeliverMessageExpression("JSON.parse(" + QuoteJsonString(text) + ")")));
    session_->Send("Runtime.evaluate", std::move(params));
    return S_OK;
}

HRESULT BrowserWebView::PostWebMessageAsString(const wchar_t* text) {
    if (Closed()) return kClosedResult;
    if (!text) return E_INVALIDARG;
    if (!settings_.isWebMessageEnabled) return E_ACCESSDENIED;
    JsonValue params = Object();
    params.Set("expression",
               Text(DeliverMessageExpression(QuoteJsonString(WideToUtf8KeepingSurrogates(text)))));
    session_->Send("Runtime.evaluate", std::move(params));
    return S_OK;
}

void BrowserWebView::OnEvent(const std::string& method, const JsonValue& params,
                             const std::string& sessionId) {
    if (Closed()) return;
    if (method == "Fetch.requestPaused") {
        OnRequestPaused(params, sessionId);
    } else if (method == "Runtime.bindingCalled") {
        OnBindingCalled(params);
    } else if (method == "Runtime.executionContextCreated") {
        const JsonValue& context = params.Get("context");
        const JsonValue& aux = context.Get("auxData");
        if (aux.Get("isDefault").AsBool() && aux.Get("frameId").AsString() == session_->targetId)
            mainContext_ = context.Get("id").AsInt();
    } else if (method == "Runtime.executionContextDestroyed") {
        if (params.Get("executionContextId").AsInt() == mainContext_) mainContext_ = 0;
    } else if (method == "Runtime.executionContextsCleared") {
        mainContext_ = 0;
    } else if (method == "Page.frameNavigated") {
        const JsonValue& frame = params.Get("frame");
        if (frame.Find("parentId")) return;
        if (!navigated_ && frame.Get("url").AsString() == "about:blank") return;  // the new target's own page
        SetSource(
            Utf8ToWideKeepingSurrogates(frame.Get("url").AsString() + frame.Get("urlFragment").AsString()));
        documentFailed_ = frame.Find("unreachableUrl") != nullptr;
        if (!pendingNavigation_) pendingNavigation_ = NextNavigationId();  // the page navigated by itself
        navigated_ = true;
    } else if (method == "Page.navigatedWithinDocument") {
        if (params.Get("frameId").AsString() == session_->targetId)
            SetSource(Utf8ToWideKeepingSurrogates(params.Get("url").AsString()));
    } else if (method == "Page.loadEventFired") {
        OnLoad();
    } else if (method == "Inspector.targetCrashed") {
        mainContext_ = 0;
        ProcessFailedArgs args;
        args.kind = ProcessFailedKind::RenderProcessExited;
        args.reason = L"the page's renderer ended";
        RaiseProcessFailed(args);
    } else if (method == "Page.javascriptDialogOpening") {
        // The page's alert, confirm and prompt never wait for anyone: alert and leaving a page are
        // accepted, confirm and prompt cancelled.
        const std::string& type = params.Get("type").AsString();
        JsonValue answer = Object();
        answer.Set("accept", JsonValue::Bool(type == "alert" || type == "beforeunload"));
        session_->Send("Page.handleJavaScriptDialog", std::move(answer));
    }
}

void BrowserWebView::OnLoad() {
    if (!navigated_) return;  // the blank page of a new target
    NavigationCompletedArgs args;
    args.navigationId = pendingNavigation_ ? pendingNavigation_ : NextNavigationId();
    args.httpStatusCode = documentFailed_ ? 0 : documentStatus_;
    args.isSuccess = !documentFailed_ && documentStatus_ < 400;
    pendingNavigation_ = 0;
    RaiseNavigationCompleted(args);
}

void BrowserWebView::OnRequestPaused(const JsonValue& params, const std::string& sessionId) {
    const JsonValue& request = params.Get("request");
    WebResourceRequest resource;
    resource.uri = Utf8ToWideKeepingSurrogates(request.Get("url").AsString());
    resource.method = Utf8ToWideKeepingSurrogates(request.Get("method").AsString());
    for (const auto& [name, value] : request.Get("headers").Members())
        resource.headers.push_back(
            {Utf8ToWideKeepingSurrogates(name), Utf8ToWideKeepingSurrogates(value.AsString())});
    const std::string& type = params.Get("resourceType").AsString();
    const ResourceAnswer answer = AnswerResourceRequest(resource, ContextOf(type));
    if (Closed()) return;
    if (type == "Document" && sessionId == session_->id &&
        params.Get("frameId").AsString() == session_->targetId)
        documentStatus_ = answer.answered ? answer.status : 0;

    JsonValue reply = Object();
    reply.Set("requestId", params.Get("requestId"));
    if (!answer.answered) {
        // Nothing the layer does not answer leaves the browser.
        reply.Set("errorReason", Text("BlockedByClient"));
        session_->environment->Connection().Send("Fetch.failRequest", std::move(reply), sessionId);
        return;
    }
    reply.Set("responseCode", JsonValue::Number(answer.status));
    const std::string reason = SafeReason(answer.reason);
    if (!reason.empty()) reply.Set("responsePhrase", Text(reason));
    JsonValue& headers = reply.Set("responseHeaders", JsonValue::Array());
    for (const auto& [name, value] : answer.headers) {
        JsonValue& header = headers.Push(Object());
        header.Set("name", Text(name));
        header.Set("value", Text(value));
    }
    std::uint64_t bodyBytes = answer.body.size();
    if (answer.bodyStream) {
        const auto remaining = RemainingBytes(answer.bodyStream.Get());
        // A stream that does not tell its size is cut at the ceiling; the browser then sees a short body.
        bodyBytes = remaining ? *remaining : 0;
    }
    if (Base64Length(bodyBytes) > kMaxCarriedBase64) {
        // The browser ends the whole connection for a command beyond its read ceiling: this one request
        // fails instead.
        JsonValue refusal = Object();
        refusal.Set("requestId", params.Get("requestId"));
        refusal.Set("errorReason", Text("Failed"));
        session_->environment->Connection().Send("Fetch.failRequest", std::move(refusal), sessionId);
        return;
    }
    if (answer.bodyStream) {
        session_->environment->Connection().SendWithStreamedBinary("Fetch.fulfillRequest", std::move(reply),
                                                                   "body", answer.bodyStream,
                                                                   kMaxCarriedBase64 / 4 * 3, sessionId);
        return;
    }
    reply.Set("body", Text(EncodeBase64(answer.body)));
    session_->environment->Connection().Send("Fetch.fulfillRequest", std::move(reply), sessionId);
}

void BrowserWebView::OnBindingCalled(const JsonValue& params) {
    // Only the top document's own world speaks for the page; frames and isolated worlds do not.
    if (params.Get("name").AsString() != kBindingName) return;
    if (mainContext_ == 0 || params.Get("executionContextId").AsInt() != mainContext_) return;
    const auto payload = ParseJson(params.Get("payload").AsString());
    if (!payload || !payload->IsObject()) return;
    IncomingMessage message;
    message.args.source = Source();
    const std::string& data = payload->Get("d").AsString();
    if (payload->Get("k").AsString() == "s") {
        message.args.isString = true;
        message.args.text = Utf8ToWideKeepingSurrogates(data);
        message.args.json = Utf8ToWideKeepingSurrogates(QuoteJsonString(data));
    } else {
        message.args.json = Utf8ToWideKeepingSurrogates(data);
    }
    const long long objects = payload->Get("n").AsInt();
    const std::uint64_t slot = ++incomingCounter_;
    message.ready = objects <= 0;
    incoming_[slot] = std::move(message);
    if (objects > 0) LookUpObjects(slot, payload->Get("q").AsInt());
    DeliverReadyMessages();
}

// The files posted with a message are looked up by object: the browser tells the path of a File object.
// Messages behind it wait, so that the host sees them in the order the page posted them.
void BrowserWebView::LookUpObjects(std::uint64_t slot, long long sequence) {
    auto weak = self_;
    auto finish = [weak, slot](std::vector<WebMessageObject> objects) {
        auto self = weak.lock();
        if (!self) return;
        auto it = self->incoming_.find(slot);
        if (it == self->incoming_.end()) return;
        it->second.args.additionalObjects = std::move(objects);
        it->second.ready = true;
        JsonValue release = Object();
        release.Set("objectGroup", Text("deskjotter-posted"));
        self->session_->Send("Runtime.releaseObjectGroup", std::move(release));
        self->DeliverReadyMessages();
    };
    JsonValue params = Object();
    params.Set("expression", Text(PostedObjectsExpression(sequence)));
    params.Set("objectGroup", Text("deskjotter-posted"));
    params.Set("contextId", JsonValue::Number(static_cast<double>(mainContext_)));
    session_->Send("Runtime.evaluate", std::move(params), [weak, finish](const JsonValue& answer, auto&) {
        auto self = weak.lock();
        if (!self) return;
        const std::string arrayId = answer.Get("result").Get("result").Get("objectId").AsString();
        if (arrayId.empty()) {
            finish({});
            return;
        }
        JsonValue properties = Object();
        properties.Set("objectId", Text(arrayId));
        properties.Set("ownProperties", JsonValue::Bool(true));
        self->session_->Send(
            "Runtime.getProperties", std::move(properties), [weak, finish](const JsonValue& list, auto&) {
                auto again = weak.lock();
                if (!again) return;
                // Array elements, in index order.
                std::vector<std::pair<long long, JsonValue>> elements;
                for (const JsonValue& property : list.Get("result").Get("result").Items()) {
                    const std::string& name = property.Get("name").AsString();
                    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
                    elements.emplace_back(std::stoll(name), property.Get("value"));
                }
                std::sort(elements.begin(), elements.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; });
                auto objects = std::make_shared<std::vector<WebMessageObject>>(elements.size());
                auto remaining = std::make_shared<size_t>(elements.size());
                if (elements.empty()) {
                    finish({});
                    return;
                }
                for (size_t i = 0; i < elements.size(); ++i) {
                    const JsonValue& value = elements[i].second;
                    if (value.Get("className").AsString() != "File") {
                        if (--*remaining == 0) finish(std::move(*objects));
                        continue;
                    }
                    JsonValue info = Object();
                    info.Set("objectId", value.Get("objectId"));
                    again->session_->Send(
                        "DOM.getFileInfo", std::move(info),
                        [objects, remaining, i, finish](const JsonValue& file, auto&) {
                            const std::string& path = file.Get("result").Get("path").AsString();
                            if (!path.empty()) {
                                (*objects)[i].isFile = true;
                                const auto windows = RunningUnderWine() ? WindowsPathOf(path) : std::nullopt;
                                (*objects)[i].path = windows ? *windows : Utf8ToWideKeepingSurrogates(path);
                            }
                            if (--*remaining == 0) finish(std::move(*objects));
                        });
                }
            });
    });
}

void BrowserWebView::DeliverReadyMessages() {
    while (!incoming_.empty() && incoming_.begin()->second.ready) {
        WebMessageReceivedArgs args = std::move(incoming_.begin()->second.args);
        incoming_.erase(incoming_.begin());
        RaiseWebMessageReceived(args);
        if (Closed()) return;
    }
}

}  // namespace dj::webview::browser
