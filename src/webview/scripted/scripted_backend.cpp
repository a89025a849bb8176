/*
 * Plays the part of a browser with in-memory records: what the host does to the web view is kept
 * in vectors that a test reads back, and what the test does as the page becomes events for the
 * host. Calls return an HRESULT at once, while handlers and page events are posted to the UI
 * queue, so they run only when the thread's message loop turns. Resource requests are the
 * exception and are answered inside the call. The environment makes controllers, and a controller
 * owns the web view into whose log it writes forwarded input.
 */
#include "webview/scripted/scripted_backend.h"

#include "webview/controller_core.h"
#include "webview/scripted/scripted_page.h"
#include "webview/webview_core.h"
#include "webview/wide_text.h"

namespace dj::webview::scripted {

namespace {

// One log line per mouse event, in the form that InputLog promises: the second press of a right
// double click at 5,7 gives "mousedown 5,7 right 2".
std::wstring Describe(const MouseInput& input) {
    // Indexed by the enum's value, as is the table below, so the entries must stay in the order of
    // MouseAction and MouseButton.
    static const wchar_t* const kActions[] = {L"mousemove", L"mousedown", L"mouseup", L"wheel",
                                              L"mouseleave"};
    static const wchar_t* const kButtons[] = {L"none", L"left", L"middle", L"right", L"back", L"forward"};
    std::wstring line = kActions[static_cast<int>(input.action)];
    line += L" " + std::to_wstring(input.x) + L"," + std::to_wstring(input.y);
    if (input.action == MouseAction::Wheel)
        line += L" " + std::to_wstring(input.wheelDeltaX) + L"," + std::to_wstring(input.wheelDeltaY);
    // A move shows no button even while one is held; held buttons and modifiers don't reach the
    // log.
    if (input.action == MouseAction::Down || input.action == MouseAction::Up)
        line += std::wstring(L" ") + kButtons[static_cast<int>(input.button)] + L" " +
                std::to_wstring(input.clickCount);
    return line;
}

// One object with two faces: the host sees it as a WebView, the test as a Page, and both work on
// the same records.
class ScriptedWebView : public WebViewCore, public Page {
  public:
    explicit ScriptedWebView(std::shared_ptr<UiQueue> queue) : WebViewCore(std::move(queue)) {}

    // Must be called before the page raises events: they are posted with this reference, and an
    // empty one drops them. It is weak because a strong one would keep the object alive for ever.
    void SetSelf(const std::shared_ptr<ScriptedWebView>& self) { self_ = self; }
    void Log(std::wstring line) { input_.push_back(std::move(line)); }

    // WebView
    HRESULT AddScriptToExecuteOnDocumentCreated(const wchar_t* script, ScriptAddedHandler handler,
                                                void* context) override {
        if (Closed()) return kClosedResult;
        if (!script) return E_INVALIDARG;
        // The counter doesn't go back on removal, so an old id can't hit a script added later.
        const std::wstring id = std::to_wstring(++scriptCounter_);
        scripts_.push_back({id, script});
        // The script is installed already when the handler runs. The task has its own copy of the
        // id, which keeps the pointer valid during the call.
        if (handler) queue_->Post([handler, context, id] { handler(context, S_OK, id.c_str()); });
        return S_OK;
    }
    HRESULT RemoveScriptToExecuteOnDocumentCreated(const wchar_t* id) override {
        if (Closed()) return kClosedResult;
        for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
            if (id && it->first == id) {
                scripts_.erase(it);
                return S_OK;
            }
        }
        // An id that is null or not installed is no error.
        return S_OK;
    }
    HRESULT Navigate(const wchar_t* uri) override {
        if (Closed()) return kClosedResult;
        // A colon is all that is asked of a URL: "about:blank" passes, "page.html" is rejected and
        // leaves no record.
        if (!uri || !std::wcsstr(uri, L":")) return E_INVALIDARG;
        navigations_.push_back(uri);
        SetSource(uri);
        // Nothing loads. The navigation stays open until the test calls CompleteNavigation, which
        // reports the id of the latest Navigate.
        pendingNavigation_ = NextNavigationId();
        return S_OK;
    }
    HRESULT ExecuteScript(const wchar_t* script, ExecuteScriptHandler handler, void* context) override {
        if (Closed()) return kClosedResult;
        if (!script) return E_INVALIDARG;
        executed_.push_back(script);
        // The script is recorded, not run. The result is copied now, so a later SetScriptResult
        // doesn't change an answer already queued.
        if (handler)
            queue_->Post(
                [handler, context, result = scriptResult_] { handler(context, S_OK, result.c_str()); });
        return S_OK;
    }
    HRESULT PostWebMessageAsJson(const wchar_t* json) override {
        if (Closed()) return kClosedResult;
        // Parsed only to check it; the record keeps the host's text as it was passed.
        if (!json || !ParseJson(WideToUtf8KeepingSurrogates(json))) return E_INVALIDARG;
        posted_.push_back({true, json});
        return S_OK;
    }
    HRESULT PostWebMessageAsString(const wchar_t* text) override {
        if (Closed()) return kClosedResult;
        if (!text) return E_INVALIDARG;
        posted_.push_back({false, text});
        return S_OK;
    }

    // Page
    std::vector<std::wstring> DocumentScripts() const override {
        std::vector<std::wstring> scripts;
        for (const auto& entry : scripts_) scripts.push_back(entry.second);
        return scripts;
    }
    std::vector<std::wstring> Navigations() const override { return navigations_; }
    std::vector<PostedMessage> PostedMessages() const override { return posted_; }
    std::vector<std::wstring> ExecutedScripts() const override { return executed_; }
    std::vector<std::wstring> InputLog() const override { return input_; }
    void SetScriptResult(const std::wstring& json) override { scriptResult_ = json; }

    void PostString(const std::wstring& text) override {
        WebMessageReceivedArgs args;
        args.source = Source();
        args.isString = true;
        args.text = text;
        // A string message carries both forms, the plain text and the same text as a JSON string,
        // so a handler may read either.
        args.json = Utf8ToWideKeepingSurrogates(QuoteJsonString(WideToUtf8KeepingSurrogates(text)));
        Deliver(std::move(args));
    }
    // The JSON goes to the host as given, without a check; each path becomes one additional
    // object, in the same order.
    void PostJson(const std::wstring& json, const std::vector<std::wstring>& filePaths) override {
        WebMessageReceivedArgs args;
        args.source = Source();
        args.json = json;
        for (const std::wstring& path : filePaths) args.additionalObjects.push_back({true, path});
        Deliver(std::move(args));
    }
    void CompleteNavigation(bool success, int httpStatusCode) override {
        NavigationCompletedArgs args;
        // Before the first Navigate there is no id to report, so a new one is drawn.
        args.navigationId = pendingNavigation_ ? pendingNavigation_ : NextNavigationId();
        args.isSuccess = success;
        args.httpStatusCode = httpStatusCode;
        // The task holds a weak reference and its own copy of the arguments: if the web view is
        // gone when it runs, the event is dropped.
        queue_->Post([weak = self_, args] {
            if (auto self = weak.lock()) self->RaiseNavigationCompleted(args);
        });
    }
    void FailProcess(ProcessFailedKind kind) override {
        ProcessFailedArgs args;
        args.kind = kind;
        args.reason = kind == ProcessFailedKind::BrowserProcessExited ? L"scripted browser ended"
                                                                      : L"scripted renderer ended";
        queue_->Post([weak = self_, args] {
            if (auto self = weak.lock()) self->RaiseProcessFailed(args);
        });
    }
    ResourceReply Request(const std::wstring& uri, const std::vector<HttpHeader>& headers,
                          WebResourceContext context) override {
        WebResourceRequest request;
        request.uri = uri;
        request.method = L"GET";
        request.headers = headers;
        ResourceAnswer answer = AnswerResourceRequest(request, context);
        // Must come before the body is copied below, since an answer may hold its body only as a
        // stream.
        ReadBodyStream(&answer);
        ResourceReply reply;
        reply.answered = answer.answered;
        reply.status = answer.status;
        reply.reason = Utf8ToWideKeepingSurrogates(answer.reason);
        for (const auto& [name, value] : answer.headers)
            reply.headers.push_back({Utf8ToWideKeepingSurrogates(name), Utf8ToWideKeepingSurrogates(value)});
        reply.body = answer.body;
        return reply;
    }

  private:
    // The common end of PostString and PostJson. The queue keeps messages in the order they were
    // posted, and a test has to run the message loop before it can see their effect.
    void Deliver(WebMessageReceivedArgs args) {
        queue_->Post([weak = self_, args = std::move(args)] {
            if (auto self = weak.lock()) self->RaiseWebMessageReceived(args);
        });
    }

    std::weak_ptr<ScriptedWebView> self_;
    std::vector<std::pair<std::wstring, std::wstring>> scripts_;  // id, text
    std::vector<std::wstring> navigations_;
    std::vector<PostedMessage> posted_;
    std::vector<std::wstring> executed_;
    std::vector<std::wstring> input_;
    std::wstring scriptResult_ = L"null";
    std::uint64_t scriptCounter_ = 0;
    // 0 until the first Navigate.
    std::uint64_t pendingNavigation_ = 0;
};

// Supplies the forwarding hooks of ControllerCore, each of which writes a line to the web view's
// log instead of passing the input to a browser.
class ScriptedController : public ControllerCore {
  public:
    // The queue is copied, not moved, because the base and the web view both need it. The web view
    // gets its self reference before the base gets the web view.
    ScriptedController(std::shared_ptr<UiQueue> queue, HWND parent)
        : ControllerCore(queue, parent, Color{}), webview_(std::make_shared<ScriptedWebView>(queue)) {
        webview_->SetSelf(webview_);
        SetWebView(webview_);
    }
    // Closes while webview_ and the overrides still exist; from the base's destructor, virtual
    // calls would no longer reach them.
    ~ScriptedController() override { Close(); }

    // Apart from the constructor because the shared pointer to this object exists only once
    // make_shared has returned. False makes CreateController hand E_FAIL to its handler.
    bool Start(const std::shared_ptr<ScriptedController>& self) {
        SetSelf(self);
        return CreateView();
    }

  private:
    void ForwardMouse(const MouseInput& input) override { webview_->Log(Describe(input)); }
    void ForwardKey(const KeyInput& key) override {
        switch (key.action) {
            case KeyAction::RawKeyDown:
                webview_->Log(L"keydown " + std::to_wstring(key.virtualKey));
                break;
            case KeyAction::KeyUp:
                webview_->Log(L"keyup " + std::to_wstring(key.virtualKey));
                break;
            case KeyAction::Char:
                webview_->Log(L"char " + key.text);
                break;
        }
    }
    void ForwardComposition(const CompositionInput& input) override {
        switch (input.action) {
            case CompositionAction::Update:
                webview_->Log(L"compose " + input.text + L" " + std::to_wstring(input.cursor));
                break;
            case CompositionAction::Commit:
                webview_->Log(L"commit " + input.text);
                break;
            case CompositionAction::Cancel:
                webview_->Log(L"cancel");
                break;
        }
    }
    void ForwardFiles(const std::vector<std::wstring>& paths, POINT point) override {
        std::wstring line = L"drop ";
        // The bar goes before each path but the first: a and b dropped at 10,20 give "drop a|b
        // 10,20".
        for (size_t i = 0; i < paths.size(); ++i) line += (i ? L"|" : L"") + paths[i];
        webview_->Log(line + L" " + std::to_wstring(point.x) + L"," + std::to_wstring(point.y));
    }
    // Only the command is logged; the key is ignored and the clipboard isn't touched.
    void ForwardClipboardKey(ClipboardCommand command, const KeyInput&) override {
        webview_->Log(command == ClipboardCommand::Copy  ? L"copy"
                      : command == ClipboardCommand::Cut ? L"cut"
                                                         : L"paste");
    }
    void Reload() override { webview_->Log(L"reload"); }

    std::shared_ptr<ScriptedWebView> webview_;
};

class ScriptedEnvironment : public Environment, public std::enable_shared_from_this<ScriptedEnvironment> {
  public:
    explicit ScriptedEnvironment(std::shared_ptr<UiQueue> queue) : queue_(std::move(queue)) {}

    HRESULT CreateController(HWND parent, ControllerCreatedHandler handler, void* context) override {
        if (!handler) return E_POINTER;
        // Bad arguments come back as the return value and the handler isn't called. A view that
        // can't be created is reported through the handler, while this call still returns S_OK.
        if (!parent || !::IsWindow(parent)) return E_INVALIDARG;
        auto controller = std::make_shared<ScriptedController>(queue_, parent);
        const HRESULT result = controller->Start(controller) ? S_OK : E_FAIL;
        // The task keeps the controller alive until the handler has had its chance to take it.
        // After a failure it is released first, and the handler gets null.
        queue_->Post([handler, context, controller, result]() mutable {
            std::shared_ptr<Controller> given;
            if (SUCCEEDED(result))
                given = controller;
            else
                controller.reset();
            handler(context, FAILED(result) ? result : S_OK, given);
        });
        return S_OK;
    }
    std::wstring BrowserVersion() const override { return L"scripted"; }

  private:
    std::shared_ptr<UiQueue> queue_;
};

}  // namespace

Page* PageOf(WebView& webview) {
    // WebView and Page are joined only in ScriptedWebView, so this casts sideways and needs the
    // run-time type.
    return dynamic_cast<Page*>(&webview);
}

// Call it on the UI thread: the queue taken here is the calling thread's, and all handlers run
// there. The folder is unused.
HRESULT CreateEnvironment(const wchar_t*, EnvironmentCreatedHandler handler, void* context) {
    if (!handler) return E_POINTER;
    auto queue = UiQueue::ForCurrentThread();
    auto environment = std::make_shared<ScriptedEnvironment>(queue);
    // The handler must keep the environment if it wants it, because the task's reference goes when
    // the task ends. If the post fails, the handler never runs.
    if (!queue->Post([handler, context, environment] {
            handler(context, S_OK, std::static_pointer_cast<Environment>(environment));
        }))
        return E_FAIL;
    return S_OK;
}

}  // namespace dj::webview::scripted
