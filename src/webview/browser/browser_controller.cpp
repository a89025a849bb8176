#include <windows.h>

#include <imm.h>

#include <algorithm>
#include <cmath>

#include "platform/clipboard_text.h"
#include "webview/browser/browser_objects.h"
#include "webview/browser/page_shim.h"
#include "webview/browser/wine_host.h"
#include "webview/logic/key_names.h"
#include "webview/wide_text.h"

namespace dj::webview::browser {

namespace {

bool IsError(const JsonValue& answer) {
    return answer.Find("error") != nullptr;
}
constexpr unsigned kSettleMs = 100;

JsonValue Object() {
    return JsonValue::Object();
}
JsonValue Text(std::string_view text) {
    return JsonValue::String(std::string(text));
}
JsonValue Number(double value) {
    return JsonValue::Number(value);
}

const char* MouseType(MouseAction action) {
    switch (action) {
        case MouseAction::Down:
            return "mousePressed";
        case MouseAction::Up:
            return "mouseReleased";
        case MouseAction::Wheel:
            return "mouseWheel";
        default:
            return "mouseMoved";
    }
}

const char* ButtonName(MouseButton button) {
    switch (button) {
        case MouseButton::Left:
            return "left";
        case MouseButton::Middle:
            return "middle";
        case MouseButton::Right:
            return "right";
        case MouseButton::Back:
            return "back";
        case MouseButton::Forward:
            return "forward";
        default:
            return "none";
    }
}

// KeyboardEvent.key of a key that types a character: that character without Ctrl and Alt (Ctrl+C is "c").
std::string CharacterKey(const KeyInput& key) {
    BYTE state[256];
    if (!::GetKeyboardState(state)) return "Unidentified";
    for (const int vk : {VK_CONTROL, VK_LCONTROL, VK_RCONTROL, VK_MENU, VK_LMENU, VK_RMENU}) state[vk] = 0;
    wchar_t chars[8];
    // Flag 4: leave the keyboard's dead-key state as it is.
    const int count = ::ToUnicodeEx(key.virtualKey, key.scanCode, state, chars, 8, 4, ::GetKeyboardLayout(0));
    if (count < 0) return "Dead";
    if (count > 0 && chars[0] >= 0x20)
        return WideToUtf8KeepingSurrogates(std::wstring_view(chars, static_cast<size_t>(count)));
    return "Unidentified";
}

}  // namespace

BrowserController::BrowserController(std::shared_ptr<UiQueue> queue, HWND parent,
                                     std::shared_ptr<BrowserEnvironment> environment)
    : ControllerCore(queue, parent, environment->InitialBackground()),
      environment_(environment),
      session_(std::make_shared<Session>()) {
    session_->environment = std::move(environment);
    webview_ = std::make_shared<BrowserWebView>(std::move(queue), session_);
    webview_->SetSelf(webview_);
    SetWebView(webview_);
}

BrowserController::~BrowserController() {
    Close();
}

std::weak_ptr<BrowserController> BrowserController::Weak() {
    return std::static_pointer_cast<BrowserController>(WeakSelf().lock());
}

void BrowserController::Fail(ControllerCreatedHandler handler, void* context, HRESULT result) {
    Close();
    handler(context, result, nullptr);
}

void BrowserController::Start(const std::shared_ptr<BrowserController>& self,
                              ControllerCreatedHandler handler, void* context) {
    SetSelf(self);
    session_->onActivity = [weak = Weak()] {
        if (auto controller = weak.lock()) controller->NotePageActivity();
    };
    if (!ParentWindow() || !::IsWindow(ParentWindow())) {
        UiQueue::ForCurrentThread()->Post(
            [self, handler, context] { self->Fail(handler, context, E_INVALIDARG); });
        return;
    }
    if (!environment_->Alive() || !CreateView()) {
        UiQueue::ForCurrentThread()->Post([self, handler, context] {
            self->Fail(handler, context, HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
        });
        return;
    }
    // The browser's own start page is taken when it is there; otherwise a page is made.
    if (std::string first = environment_->TakeFirstPage(); !first.empty()) {
        Attach(first, handler, context);
        return;
    }
    environment_->BeginTargetCreation();
    JsonValue create = Object();
    create.Set("url", Text("about:blank"));
    environment_->Connection().Send("Target.createTarget", std::move(create), {},
                                    [self, handler, context](const JsonValue& answer, auto&) {
                                        const std::string targetId =
                                            answer.Get("result").Get("targetId").AsString();
                                        self->environment_->EndTargetCreation(targetId);
                                        if (IsError(answer) || targetId.empty() || self->IsClosed()) {
                                            self->Fail(handler, context, E_FAIL);
                                            return;
                                        }
                                        self->Attach(targetId, handler, context);
                                    });
}

void BrowserController::Attach(const std::string& targetId, ControllerCreatedHandler handler, void* context) {
    session_->targetId = targetId;
    JsonValue attach = Object();
    attach.Set("targetId", Text(targetId));
    attach.Set("flatten", JsonValue::Bool(true));
    auto self = std::static_pointer_cast<BrowserController>(WeakSelf().lock());
    environment_->Connection().Send("Target.attachToTarget", std::move(attach), {},
                                    [self, handler, context](const JsonValue& attached, auto&) {
                                        const std::string sessionId =
                                            attached.Get("result").Get("sessionId").AsString();
                                        if (IsError(attached) || sessionId.empty() || self->IsClosed()) {
                                            self->Fail(handler, context, E_FAIL);
                                            return;
                                        }
                                        self->session_->id = sessionId;
                                        self->environment_->AddSession(sessionId, self);
                                        self->Configure(handler, context);
                                    });
}

void BrowserController::Configure(ControllerCreatedHandler handler, void* context) {
    auto failed = std::make_shared<bool>(false);
    auto note = [failed](const JsonValue& answer, auto&) {
        if (IsError(answer)) *failed = true;
    };
    session_->Send("Page.enable", Object(), note);
    session_->Send("Runtime.enable", Object(), note);
    // Tells when the page's renderer ends (Inspector.targetCrashed); a browser without it just cannot say.
    session_->Send("Inspector.enable", Object());
    JsonValue binding = Object();
    binding.Set("name", Text(kBindingName));
    session_->Send("Runtime.addBinding", std::move(binding), note);
    // The shim comes before every script the host adds, so the host's scripts find chrome.webview.
    JsonValue shim = Object();
    shim.Set("source", Text(PageShimScript()));
    session_->Send("Page.addScriptToEvaluateOnNewDocument", std::move(shim), note);
    Intercept(session_->id);
    JsonValue focus = Object();
    focus.Set("enabled", JsonValue::Bool(true));
    session_->Send("Emulation.setFocusEmulationEnabled", std::move(focus), note);
    ApplyGeometry();
    ApplyBackground();
    ApplyVisibility();
    auto self = std::static_pointer_cast<BrowserController>(WeakSelf().lock());
    // Answers come in order: this one comes after all the above.
    session_->Send(
        "Runtime.evaluate",
        [] {
            JsonValue p = Object();
            p.Set("expression", Text("0"));
            return p;
        }(),
        [self, failed, handler, context](const JsonValue& answer, auto&) {
            if (*failed || IsError(answer) || self->IsClosed()) {
                self->Fail(handler, context, E_FAIL);
                return;
            }
            self->configured_ = true;
            handler(context, S_OK, self);
        });
}

void BrowserController::OnEvent(const std::string& method, const JsonValue& params,
                                const std::string& sessionId, const std::shared_ptr<const Frame>& image) {
    if (IsClosed()) return;
    if (method == "Target.attachedToTarget") {
        OnAttached(params);
        return;
    }
    if (method == "Target.detachedFromTarget") {
        const std::string& child = params.Get("sessionId").AsString();
        environment_->RemoveSession(child);
        childSessions_.erase(std::remove(childSessions_.begin(), childSessions_.end(), child),
                             childSessions_.end());
        return;
    }
    if (sessionId != session_->id) {
        // A frame or worker of the page: only its requests matter here.
        if (method == "Fetch.requestPaused") {
            NotePageActivity();
            webview_->OnEvent(method, params, sessionId);
        }
        return;
    }
    if (method == "Page.screencastFrame") {
        OnFrame(image);
        return;
    }
    if (method != "Page.screencastVisibilityChanged") NotePageActivity();
    webview_->OnEvent(method, params, sessionId);
}

// Every request of the page passes the layer: a frame in another process or a worker has a session of its
// own, which is joined before it runs anything, and whose requests are answered by the same rules.
void BrowserController::Intercept(const std::string& sessionId) {
    auto send = [&](const char* method, JsonValue params) {
        environment_->Connection().Send(method, std::move(params), sessionId);
    };
    JsonValue autoAttach = Object();
    autoAttach.Set("autoAttach", JsonValue::Bool(true));
    autoAttach.Set("waitForDebuggerOnStart", JsonValue::Bool(true));
    autoAttach.Set("flatten", JsonValue::Bool(true));
    send("Target.setAutoAttach", std::move(autoAttach));
    JsonValue fetch = Object();
    JsonValue& patterns = fetch.Set("patterns", JsonValue::Array());
    JsonValue& all = patterns.Push(Object());
    all.Set("urlPattern", Text("*"));
    all.Set("requestStage", Text("Request"));
    send("Fetch.enable", std::move(fetch));
}

void BrowserController::OnAttached(const JsonValue& params) {
    const std::string& child = params.Get("sessionId").AsString();
    if (child.empty()) return;
    environment_->AddSession(child, Weak());
    childSessions_.push_back(child);
    Intercept(child);
    environment_->Connection().Send("Runtime.runIfWaitingForDebugger", Object(), child);
}

bool BrowserController::NeedsSharpFrames() const {
    return std::fabs(PageScale() - 1.0) > 0.001;
}

void BrowserController::OnFrame(const std::shared_ptr<const Frame>& frame) {
    ++screencastFrames_;
    if (!frame || !View()) return;
    // Screencast frames come in CSS pixels; at any other scale a screenshot gives the device pixels.
    if (NeedsSharpFrames()) {
        sharpFrameSettled_ = false;
        RequestSharpFrame();
        return;
    }
    View()->SetFrame(frame);
}

void BrowserController::RequestSharpFrame() {
    if (sharpFrameInFlight_) {
        sharpFrameDirty_ = true;
        return;
    }
    sharpFrameInFlight_ = true;
    JsonValue params = Object();
    params.Set("format", Text("png"));
    params.Set("optimizeForSpeed", JsonValue::Bool(true));
    auto weak = Weak();
    session_->Send(
        "Page.captureScreenshot", std::move(params),
        [weak](const JsonValue&, const std::shared_ptr<const Frame>& image) {
            auto self = weak.lock();
            if (!self || self->IsClosed()) return;
            self->sharpFrameInFlight_ = false;
            if (image && self->View() && self->NeedsSharpFrames()) self->View()->SetFrame(image);
            if (self->sharpFrameDirty_) {
                self->sharpFrameDirty_ = false;
                self->RequestSharpFrame();
            } else if (!self->sharpFrameSettled_) {
                // A screenshot taken right after the change was announced may still show the surface from
                // before it; one more, a little later, shows where the page came to rest.
                self->sharpFrameSettled_ = true;
                UiQueue::ForCurrentThread()->PostDelayed(kSettleMs, [weak] {
                    auto again = weak.lock();
                    if (again && !again->IsClosed() && again->NeedsSharpFrames()) again->RequestSharpFrame();
                });
            }
        },
        true);
}

void BrowserController::ApplyGeometry() {
    if (session_->id.empty()) return;
    const int width = bounds_.right - bounds_.left, height = bounds_.bottom - bounds_.top;
    if (width <= 0 || height <= 0) return;
    const double scale = PageScale();
    JsonValue metrics = Object();
    metrics.Set("width", Number(std::max(1.0, std::round(width / scale))));
    metrics.Set("height", Number(std::max(1.0, std::round(height / scale))));
    metrics.Set("deviceScaleFactor", Number(scale));
    metrics.Set("mobile", JsonValue::Bool(false));
    auto weak = Weak();
    session_->Send("Emulation.setDeviceMetricsOverride", std::move(metrics), [weak](const JsonValue&, auto&) {
        auto self = weak.lock();
        if (self && !self->IsClosed() && self->NeedsSharpFrames() && self->visible_)
            self->RequestSharpFrame();
    });
}

void BrowserController::ApplyVisibility() {
    if (session_->id.empty()) return;
    if (visible_ && !screencasting_) {
        StartScreencast();
        NotePageActivity();
    } else if (!visible_ && screencasting_) {
        session_->Send("Page.stopScreencast", Object());
        screencasting_ = false;
    }
}

void BrowserController::StartScreencast() {
    JsonValue params = Object();
    params.Set("format", Text("png"));
    params.Set("everyNthFrame", Number(1));
    session_->Send("Page.startScreencast", std::move(params));
    screencasting_ = true;
}

void BrowserController::ApplyBackground() {
    if (session_->id.empty()) return;
    JsonValue params = Object();
    JsonValue& color = params.Set("color", Object());
    color.Set("r", Number(background_.r));
    color.Set("g", Number(background_.g));
    color.Set("b", Number(background_.b));
    color.Set("a", Number(background_.a / 255.0));
    session_->Send("Emulation.setDefaultBackgroundColorOverride", std::move(params));
}

void BrowserController::RunInput(std::function<void()> action) {
    if (inputHeld_)
        pendingInput_.push_back(std::move(action));
    else
        action();
}

void BrowserController::ResumeInput() {
    inputHeld_ = false;
    while (!inputHeld_ && !pendingInput_.empty()) {
        std::function<void()> action = std::move(pendingInput_.front());
        pendingInput_.pop_front();
        action();
    }
}

void BrowserController::ForwardMouse(const MouseInput& input) {
    if (session_->id.empty()) return;
    const double scale = PageScale();
    JsonValue params = Object();
    params.Set("type", Text(MouseType(input.action)));
    // Leaving the window is a move to outside the page: its hover state ends there.
    params.Set("x", Number(input.action == MouseAction::Leave ? -1 : input.x / scale));
    params.Set("y", Number(input.action == MouseAction::Leave ? -1 : input.y / scale));
    params.Set("modifiers", Number(input.modifiers));
    params.Set("buttons", Number(input.buttons));
    params.Set("button", Text(ButtonName(input.button)));
    if (input.clickCount > 0) params.Set("clickCount", Number(input.clickCount));
    if (input.action == MouseAction::Wheel) {
        // One notch (120) scrolls 100 CSS pixels, as the browser does with a wheel of its own.
        params.Set("deltaX", Number(input.wheelDeltaX * 100.0 / WHEEL_DELTA));
        params.Set("deltaY", Number(input.wheelDeltaY * 100.0 / WHEEL_DELTA));
    }
    RunInput([this, params = std::move(params)]() mutable {
        session_->Send("Input.dispatchMouseEvent", std::move(params));
    });
}

void BrowserController::SendKey(const KeyInput& key, DevToolsConnection::AnswerHandler answer) {
    JsonValue params = Object();
    params.Set("modifiers", Number(key.modifiers));
    params.Set("isSystemKey", JsonValue::Bool(key.system));
    if (key.action == KeyAction::Char) {
        const std::string text = WideToUtf8KeepingSurrogates(key.text);
        params.Set("type", Text("char"));
        params.Set("text", Text(text));
        params.Set("unmodifiedText", Text(text));
        params.Set("key", Text(text));
        params.Set("windowsVirtualKeyCode", Number(key.text.empty() ? 0 : key.text[0]));
    } else {
        params.Set("type", Text(key.action == KeyAction::RawKeyDown ? "rawKeyDown" : "keyUp"));
        params.Set("windowsVirtualKeyCode", Number(key.virtualKey));
        params.Set("nativeVirtualKeyCode", Number(key.virtualKey));
        params.Set("code", Text(DomCodeForScanCode(key.scanCode, key.extended)));
        const std::string_view named = DomKeyForVirtualKey(key.virtualKey);
        params.Set("key", Text(named.empty() ? CharacterKey(key) : std::string(named)));
        params.Set("autoRepeat", JsonValue::Bool(key.autoRepeat));
        params.Set("isKeypad", JsonValue::Bool(IsKeypadKey(key.virtualKey, key.extended)));
        params.Set("location", Number(KeyLocation(key.virtualKey, key.scanCode, key.extended)));
    }
    session_->Send("Input.dispatchKeyEvent", std::move(params), std::move(answer));
}

void BrowserController::ForwardKey(const KeyInput& key) {
    if (session_->id.empty()) return;
    RunInput([this, key] { SendKey(key); });
}

// The input method shows its candidate list at the caret of the page, which only the page knows.
void BrowserController::PlaceCandidateWindow() {
    JsonValue params = Object();
    params.Set("expression", Text("(() => { let r = null; const s = getSelection();"
                                  " if (s && s.rangeCount) { const rects = s.getRangeAt(0).getClientRects(); "
                                  "if (rects.length) r = rects[rects.length - 1]; }"
                                  " const e = document.activeElement;"
                                  " if ((!r || (e && (e.tagName === 'INPUT' || e.tagName === 'TEXTAREA'))) "
                                  "&& e) r = e.getBoundingClientRect();"
                                  " return r ? [r.left, r.top, r.height] : null; })()"));
    params.Set("returnByValue", JsonValue::Bool(true));
    auto weak = Weak();
    session_->Send("Runtime.evaluate", std::move(params), [weak](const JsonValue& answer, auto&) {
        auto self = weak.lock();
        if (!self || self->IsClosed() || !self->ChildWindow()) return;
        const auto& place = answer.Get("result").Get("result").Get("value").Items();
        if (place.size() != 3) return;
        const double scale = self->PageScale();
        const LONG x = static_cast<LONG>(place[0].AsNumber() * scale);
        const LONG top = static_cast<LONG>(place[1].AsNumber() * scale);
        const LONG bottom = static_cast<LONG>((place[1].AsNumber() + place[2].AsNumber()) * scale);
        const HIMC context = ::ImmGetContext(self->ChildWindow());
        if (!context) return;
        COMPOSITIONFORM composition{CFS_POINT, POINT{x, top}, RECT{}};
        ::ImmSetCompositionWindow(context, &composition);
        CANDIDATEFORM candidates{0, CFS_CANDIDATEPOS, POINT{x, bottom}, RECT{}};
        ::ImmSetCandidateWindow(context, &candidates);
        ::ImmReleaseContext(self->ChildWindow(), context);
    });
}

void BrowserController::ForwardComposition(const CompositionInput& input) {
    if (session_->id.empty()) return;
    if (input.action == CompositionAction::Update && !composing_) PlaceCandidateWindow();
    composing_ = input.action == CompositionAction::Update;
    JsonValue params = Object();
    const char* method = "Input.imeSetComposition";
    if (input.action == CompositionAction::Commit) {
        method = "Input.insertText";
        params.Set("text", Text(WideToUtf8KeepingSurrogates(input.text)));
    } else {
        const int cursor = input.action == CompositionAction::Cancel ? 0 : input.cursor;
        params.Set("text",
                   Text(input.action == CompositionAction::Cancel ? std::string()
                                                                  : WideToUtf8KeepingSurrogates(input.text)));
        params.Set("selectionStart", Number(cursor));
        params.Set("selectionEnd", Number(cursor));
    }
    RunInput(
        [this, method, params = std::move(params)]() mutable { session_->Send(method, std::move(params)); });
}

void BrowserController::ForwardFiles(const std::vector<std::wstring>& paths, POINT point) {
    if (session_->id.empty()) return;
    JsonValue data = Object();
    data.Set("items", JsonValue::Array());
    JsonValue& files = data.Set("files", JsonValue::Array());
    for (const std::wstring& path : paths) {
        // The browser under Wine sees the Linux file system.
        const auto unix = RunningUnderWine() ? UnixPathOf(path)
                                             : std::optional<std::string>(WideToUtf8KeepingSurrogates(path));
        if (unix) files.Push(Text(*unix));
    }
    if (files.Items().empty()) return;
    data.Set("dragOperationsMask", Number(1));  // copy
    const double scale = PageScale();
    for (const char* type : {"dragEnter", "dragOver", "drop"}) {
        JsonValue params = Object();
        params.Set("type", Text(type));
        params.Set("x", Number(point.x / scale));
        params.Set("y", Number(point.y / scale));
        params.Set("data", data);
        RunInput([this, params = std::move(params)]() mutable {
            session_->Send("Input.dispatchDragEvent", std::move(params));
        });
    }
}

void BrowserController::Evaluate(const std::string& expression, DevToolsConnection::AnswerHandler answer) {
    JsonValue params = Object();
    params.Set("expression", Text(expression));
    params.Set("awaitPromise", JsonValue::Bool(true));
    params.Set("returnByValue", JsonValue::Bool(true));
    session_->Send("Runtime.evaluate", std::move(params), std::move(answer));
}

// The browser keeps a clipboard of its own. Around the page's copy and cut it is emptied first and read
// after, and what the page put there goes to the system clipboard; before a paste it is given the system
// clipboard's text. The page's own copy, cut and paste events run as they would in any browser.
void BrowserController::ForwardClipboardKey(ClipboardCommand command, const KeyInput& key) {
    if (session_->id.empty()) return;
    RunInput([this, command, key] {
        HoldInput();
        auto weak = Weak();
        auto resume = [weak] {
            if (auto self = weak.lock()) self->ResumeInput();
        };
        if (command == ClipboardCommand::Paste) {
            const std::wstring text = ReadClipboardText(ChildWindow()).value_or(std::wstring());
            Evaluate(
                "navigator.clipboard.writeText(" + QuoteJsonString(WideToUtf8KeepingSurrogates(text)) + ")",
                [weak, key, resume](const JsonValue&, auto&) {
                    auto self = weak.lock();
                    if (!self || self->IsClosed()) return;
                    self->SendKey(key, [resume](const JsonValue&, auto&) { resume(); });
                });
            return;
        }
        Evaluate("navigator.clipboard.writeText('')", [weak, key, resume](const JsonValue&, auto&) {
            auto self = weak.lock();
            if (!self || self->IsClosed()) return;
            self->SendKey(key, [weak, resume](const JsonValue&, auto&) {
                auto again = weak.lock();
                if (!again || again->IsClosed()) return;
                again->Evaluate("navigator.clipboard.readText()",
                                [weak, resume](const JsonValue& answer, auto&) {
                                    auto last = weak.lock();
                                    if (!last || last->IsClosed()) return;
                                    const JsonValue& value = answer.Get("result").Get("result").Get("value");
                                    if (value.IsString() && !value.AsString().empty())
                                        WriteClipboardText(last->ChildWindow(),
                                                           Utf8ToWideKeepingSurrogates(value.AsString()));
                                    resume();
                                });
            });
        });
    });
}

void BrowserController::Reload() {
    webview_->Reload();
}

void BrowserController::OnBrowserEnded(const std::string& why) {
    if (IsClosed()) return;
    pendingInput_.clear();
    childSessions_.clear();
    ProcessFailedArgs args;
    args.kind = ProcessFailedKind::BrowserProcessExited;
    args.reason = Utf8ToWideKeepingSurrogates(why);
    webview_->RaiseProcessFailed(args);
}

void BrowserController::OnClose() {
    pendingInput_.clear();
    for (const std::string& child : childSessions_) environment_->RemoveSession(child);
    childSessions_.clear();
    if (!session_->id.empty()) environment_->RemoveSession(session_->id);
    if (!session_->targetId.empty() && environment_->Alive()) {
        JsonValue params = Object();
        params.Set("targetId", Text(session_->targetId));
        environment_->Connection().Send("Target.closeTarget", std::move(params));
    }
}

}  // namespace dj::webview::browser
