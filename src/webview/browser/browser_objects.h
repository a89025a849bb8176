#pragma once
// The browser backend's objects: one environment per browser process, one controller (a page target with
// its own protocol session) per child window, one web view per controller.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "webview/browser/devtools_connection.h"
#include "webview/controller_core.h"
#include "webview/webview_core.h"

namespace dj::webview::browser {

class BrowserController;

class BrowserEnvironment : public Environment, public std::enable_shared_from_this<BrowserEnvironment> {
  public:
    BrowserEnvironment() = default;
    ~BrowserEnvironment() override;

    // Starts the browser; the handler runs with this environment once it answers, or with the failure.
    HRESULT Start(LaunchPlan plan, EnvironmentCreatedHandler handler, void* context);

    HRESULT CreateController(HWND parent, ControllerCreatedHandler handler, void* context) override;
    std::wstring BrowserVersion() const override { return version_; }

    DevToolsConnection& Connection() { return *connection_; }
    bool Alive() const { return connection_ && connection_->Joined(); }
    Color InitialBackground() const { return initialBackground_; }
    void AddSession(const std::string& sessionId, const std::weak_ptr<BrowserController>& controller);
    void RemoveSession(const std::string& sessionId);
    // Page targets the layer made itself; any other page (a popup, a dropped file in a new tab) is closed.
    void BeginTargetCreation() { ++creatingTargets_; }
    void EndTargetCreation(const std::string& targetId);
    // The blank page the browser opened at its start, for the first controller to take instead of making
    // a page of its own (which costs a renderer's start, 60-80 ms); empty once taken or when there is none.
    std::string TakeFirstPage();

  private:
    void OnEvent(const std::string& method, const JsonValue& params, const std::string& sessionId,
                 const std::shared_ptr<const Frame>& image);
    void OnState(bool joined, const std::string& why);
    void Finish(HRESULT result);
    void CloseStrangers();

    std::shared_ptr<UiQueue> queue_;
    std::shared_ptr<DevToolsConnection> connection_;
    EnvironmentCreatedHandler handler_ = nullptr;
    void* handlerContext_ = nullptr;
    bool finished_ = false;
    std::shared_ptr<BrowserEnvironment> selfUntilFinished_;
    std::wstring version_;
    Color initialBackground_;
    std::map<std::string, std::weak_ptr<BrowserController>> sessions_;
    std::set<std::string> ourTargets_;
    std::set<std::string> strangers_;
    int creatingTargets_ = 0;
    std::string firstPage_;
    bool firstPageSeen_ = false;
};

// A page session's commands, shared by a controller and its web view.
struct Session {
    std::shared_ptr<BrowserEnvironment> environment;
    std::string id;
    std::string targetId;
    // Told of every command that may change what the page shows (all but the layer's own frame commands).
    std::function<void()> onActivity;

    void Send(const char* method, JsonValue params, DevToolsConnection::AnswerHandler answer = {},
              bool imageAnswer = false) const {
        if (onActivity && !IsFrameCommand(method)) onActivity();
        environment->Connection().Send(method, std::move(params), id, std::move(answer), imageAnswer);
    }
    static bool IsFrameCommand(std::string_view method) {
        return method == "Page.captureScreenshot" || method == "Page.startScreencast" ||
               method == "Page.stopScreencast";
    }
};

class BrowserWebView : public WebViewCore {
  public:
    BrowserWebView(std::shared_ptr<UiQueue> queue, std::shared_ptr<Session> session);
    void SetSelf(const std::shared_ptr<BrowserWebView>& self) { self_ = self; }

    HRESULT AddScriptToExecuteOnDocumentCreated(const wchar_t* script, ScriptAddedHandler handler,
                                                void* context) override;
    HRESULT RemoveScriptToExecuteOnDocumentCreated(const wchar_t* id) override;
    HRESULT Navigate(const wchar_t* uri) override;
    HRESULT ExecuteScript(const wchar_t* script, ExecuteScriptHandler handler, void* context) override;
    HRESULT PostWebMessageAsJson(const wchar_t* json) override;
    HRESULT PostWebMessageAsString(const wchar_t* text) override;

    // Events of the page's session (other than frames), on the UI thread.
    // sessionId: the page's own session, or one of a frame or worker of the page (requests only).
    void OnEvent(const std::string& method, const JsonValue& params, const std::string& sessionId);
    void Reload();

  private:
    struct IncomingMessage {
        WebMessageReceivedArgs args;
        bool ready = true;  // false while its objects are being looked up
    };
    void OnRequestPaused(const JsonValue& params, const std::string& sessionId);
    void OnBindingCalled(const JsonValue& params);
    void LookUpObjects(std::uint64_t slot, long long sequence);
    void DeliverReadyMessages();
    void OnLoad();

    std::shared_ptr<Session> session_;
    std::weak_ptr<BrowserWebView> self_;
    long long mainContext_ = 0;
    std::uint64_t pendingNavigation_ = 0;
    bool navigated_ = false;
    bool documentFailed_ = false;
    int documentStatus_ = 0;
    bool scriptsDisabled_ = false;
    std::map<std::uint64_t, IncomingMessage> incoming_;  // in arrival order
    std::uint64_t incomingCounter_ = 0;
};

class BrowserController : public ControllerCore {
  public:
    BrowserController(std::shared_ptr<UiQueue> queue, HWND parent,
                      std::shared_ptr<BrowserEnvironment> environment);
    ~BrowserController() override;

    // Makes the page target, joins its session and sets it up; the handler gets the outcome.
    void Start(const std::shared_ptr<BrowserController>& self, ControllerCreatedHandler handler,
               void* context);
    void OnEvent(const std::string& method, const JsonValue& params, const std::string& sessionId,
                 const std::shared_ptr<const Frame>& image);
    // The browser has ended: the page is gone for good, and the web view says so.
    void OnBrowserEnded(const std::string& why);

  private:
    void Attach(const std::string& targetId, ControllerCreatedHandler handler, void* context);
    void Configure(ControllerCreatedHandler handler, void* context);
    void OnAttached(const JsonValue& params);
    void Intercept(const std::string& sessionId);
    void Fail(ControllerCreatedHandler handler, void* context, HRESULT result);
    void ApplyGeometry() override;
    void ApplyVisibility() override;
    void ApplyBackground() override;
    void ForwardMouse(const MouseInput& input) override;
    void ForwardKey(const KeyInput& input) override;
    void ForwardComposition(const CompositionInput& input) override;
    void ForwardFiles(const std::vector<std::wstring>& paths, POINT point) override;
    void ForwardClipboardKey(ClipboardCommand command, const KeyInput& key) override;
    void Reload() override;
    void OnClose() override;

    void OnFrame(const std::shared_ptr<const Frame>& frame);
    void StartScreencast();
    // The backstop for a screencast that stops sending frames (browser_resting_frame.cpp).
    void NotePageActivity();
    void ScheduleRestCheck(unsigned delayMs);
    void CheckRestingFrame();
    void OnRestingShot(const std::shared_ptr<const Frame>& image, std::uint64_t framesAtShot,
                       bool screencastMoved);
    void PlaceCandidateWindow();
    void RequestSharpFrame();
    bool NeedsSharpFrames() const;
    // Input reaches the page in order; a clipboard exchange holds later input until it is done.
    void RunInput(std::function<void()> action);
    void HoldInput() { inputHeld_ = true; }
    void ResumeInput();
    void SendKey(const KeyInput& key, DevToolsConnection::AnswerHandler answer = {});
    void Evaluate(const std::string& expression, DevToolsConnection::AnswerHandler answer);
    std::weak_ptr<BrowserController> Weak();

    std::shared_ptr<BrowserEnvironment> environment_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<BrowserWebView> webview_;
    bool configured_ = false;
    bool screencasting_ = false;
    bool sharpFrameInFlight_ = false;
    bool sharpFrameDirty_ = false;
    bool sharpFrameSettled_ = true;
    std::uint64_t screencastFrames_ = 0;  // every frame the screencast brought
    std::uint64_t framesAtCheckStart_ = 0;
    bool restCheckPending_ = false;
    bool activitySinceCheck_ = false;
    int restingShotsLeft_ = 0;
    bool inputHeld_ = false;
    bool composing_ = false;
    std::vector<std::string> childSessions_;  // frames in other processes and workers of the page
    std::deque<std::function<void()>> pendingInput_;
};

}  // namespace dj::webview::browser
