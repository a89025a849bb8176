#include <shlobj.h>

#include "platform/ascii_case.h"
#include "platform/command_line_split.h"
#include "webview/browser/browser_backend.h"
#include "webview/browser/browser_objects.h"
#include "webview/wide_text.h"

namespace dj::webview::browser {

namespace {

// The start gets this long beyond the browser's own launch time-out before it counts as failed.
constexpr unsigned kLaunchTimeoutMs = 30000;
constexpr unsigned kAnswerGraceMs = 15000;

std::wstring EnvironmentText(const wchar_t* name) {
    wchar_t buffer[4096];
    const DWORD length = ::GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(std::size(buffer)));
    return (length > 0 && length < std::size(buffer)) ? std::wstring(buffer, length) : std::wstring();
}

// WEBVIEW2_DEFAULT_BACKGROUND_COLOR: eight hexadecimal digits AARRGGBB, as the platform reads it.
Color DefaultBackground() {
    Color color;
    const std::wstring text = EnvironmentText(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR");
    if (text.size() != 8 && text.size() != 6) return color;
    unsigned long value = 0;
    for (const wchar_t c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return color;
        value = value << 4 | static_cast<unsigned long>(digit);
    }
    color.a = text.size() == 8 ? static_cast<std::uint8_t>(value >> 24) : 255;
    color.r = static_cast<std::uint8_t>(value >> 16);
    color.g = static_cast<std::uint8_t>(value >> 8);
    color.b = static_cast<std::uint8_t>(value);
    if (color.a != 0) color.a = 255;
    return color;
}

// WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS: further switches, split as a command line.
std::vector<std::string> AdditionalArguments() {
    const std::wstring text = EnvironmentText(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
    std::vector<std::string> arguments;
    if (text.empty()) return arguments;
    // The splitter reads its first token as a program name; give it one to read.
    const std::wstring line = L"browser " + text;
    if (const auto split = SplitCommandLine(line.c_str())) {
        for (size_t i = 1; i < split->size(); ++i)
            arguments.push_back(WideToUtf8KeepingSurrogates((*split)[i]));
    }
    return arguments;
}

std::wstring DefaultUserDataFolder() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    if (length == 0 || length >= std::size(path)) return {};
    return std::wstring(path, length) + L".WebView2";
}

HRESULT PrepareFolder(const wchar_t* given, std::wstring* folder) {
    std::wstring path = (given && *given) ? std::wstring(given) : DefaultUserDataFolder();
    if (path.empty()) return E_INVALIDARG;
    wchar_t full[MAX_PATH * 4];
    const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
    if (length == 0 || length >= std::size(full)) return E_INVALIDARG;
    path.assign(full, length);
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    const int made = ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS)
        return HRESULT_FROM_WIN32(made);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    *folder = std::move(path);
    return S_OK;
}

bool IsError(const JsonValue& answer) {
    return answer.Find("error") != nullptr;
}

}  // namespace

HRESULT CreateEnvironment(const wchar_t* browserFolder, const wchar_t* userDataFolder,
                          EnvironmentCreatedHandler handler, void* context) {
    if (!handler) return E_POINTER;
    const auto browser = FindBrowser(browserFolder);
    if (!browser) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    LaunchPlan plan;
    plan.browser = *browser;
    const HRESULT folder = PrepareFolder(userDataFolder, &plan.userDataFolder);
    if (FAILED(folder)) return folder;
    plan.extraArguments = AdditionalArguments();
    plan.timeoutMs = kLaunchTimeoutMs;
    auto environment = std::make_shared<BrowserEnvironment>();
    return environment->Start(std::move(plan), handler, context);
}

BrowserEnvironment::~BrowserEnvironment() {
    if (connection_) connection_->Close();
}

HRESULT BrowserEnvironment::Start(LaunchPlan plan, EnvironmentCreatedHandler handler, void* context) {
    queue_ = UiQueue::ForCurrentThread();
    handler_ = handler;
    handlerContext_ = context;
    initialBackground_ = DefaultBackground();
    const unsigned timeoutMs = plan.timeoutMs + kAnswerGraceMs;
    std::weak_ptr<BrowserEnvironment> weak = shared_from_this();
    connection_ = DevToolsConnection::Start(
        std::move(plan),
        [weak](const std::string& method, const JsonValue& params, const std::string& sessionId,
               const std::shared_ptr<const Frame>& image) {
            if (auto self = weak.lock()) self->OnEvent(method, params, sessionId, image);
        },
        [weak](bool joined, const std::string& why) {
            if (auto self = weak.lock()) self->OnState(joined, why);
        });
    if (!connection_) return E_OUTOFMEMORY;
    // Until the handler has it, the environment keeps itself.
    selfUntilFinished_ = shared_from_this();
    queue_->PostDelayed(timeoutMs, [weak] {
        if (auto self = weak.lock()) self->Finish(HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    });
    return S_OK;
}

void BrowserEnvironment::Finish(HRESULT result) {
    if (finished_) return;
    finished_ = true;
    const auto keep = std::move(selfUntilFinished_);
    std::shared_ptr<Environment> given;
    if (SUCCEEDED(result)) {
        given = shared_from_this();
    } else if (connection_) {
        connection_->Close();
    }
    handler_(handlerContext_, result, given);
}

void BrowserEnvironment::OnState(bool joined, const std::string& why) {
    if (!joined) {
        // Ended before it answered: no browser to use. Ended later: every page of it is gone, which its
        // web view tells its host; calls go nowhere from now on.
        if (!finished_) {
            Finish(HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED));
            return;
        }
        std::set<std::shared_ptr<BrowserController>> controllers;
        for (const auto& entry : sessions_)
            if (auto controller = entry.second.lock()) controllers.insert(controller);
        sessions_.clear();
        for (const auto& controller : controllers) controller->OnBrowserEnded(why);
        return;
    }
    auto self = shared_from_this();
    connection_->Send("Browser.getVersion", JsonValue::Object(), {}, [self](const JsonValue& answer, auto&) {
        if (IsError(answer)) {
            self->Finish(HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED));
            return;
        }
        self->version_ = Utf8ToWideKeepingSurrogates(answer.Get("result").Get("product").AsString());
        // The browser announces its pages before it answers; the environment is ready with that answer.
        JsonValue discover = JsonValue::Object();
        discover.Set("discover", JsonValue::Bool(true));
        self->connection_->Send("Target.setDiscoverTargets", std::move(discover), {},
                                [self](const JsonValue&, auto&) { self->Finish(S_OK); });
        // The page's copy and paste run through the browser's clipboard, kept in step with the system's.
        // Sent before any command of a page, so it holds before the page runs; its answer is not waited for.
        JsonValue permissions = JsonValue::Object();
        JsonValue& list = permissions.Set("permissions", JsonValue::Array());
        list.Push(JsonValue::String("clipboardReadWrite"));
        list.Push(JsonValue::String("clipboardSanitizedWrite"));
        self->connection_->Send("Browser.grantPermissions", std::move(permissions));
    });
}

void BrowserEnvironment::OnEvent(const std::string& method, const JsonValue& params,
                                 const std::string& sessionId, const std::shared_ptr<const Frame>& image) {
    if (!sessionId.empty()) {
        auto it = sessions_.find(sessionId);
        if (it == sessions_.end()) return;
        if (auto controller = it->second.lock()) controller->OnEvent(method, params, sessionId, image);
        return;
    }
    if (method == "Target.targetCreated") {
        const JsonValue& info = params.Get("targetInfo");
        if (info.Get("type").AsString() == "page") {
            const std::string& targetId = info.Get("targetId").AsString();
            // The first page, announced before the environment is handed out, is the browser's own start
            // page: it is kept for the first controller.
            if (!firstPageSeen_ && !finished_ && !targetId.empty()) {
                firstPageSeen_ = true;
                firstPage_ = targetId;
                return;
            }
            strangers_.insert(targetId);
            CloseStrangers();
        }
    } else if (method == "Target.targetDestroyed") {
        const std::string& targetId = params.Get("targetId").AsString();
        if (targetId == firstPage_) firstPage_.clear();
        ourTargets_.erase(targetId);
        strangers_.erase(targetId);
    } else if (method == "Target.detachedFromTarget") {
        sessions_.erase(params.Get("sessionId").AsString());
    }
}

void BrowserEnvironment::EndTargetCreation(const std::string& targetId) {
    if (creatingTargets_ > 0) --creatingTargets_;
    if (!targetId.empty()) ourTargets_.insert(targetId);
    CloseStrangers();
}

std::string BrowserEnvironment::TakeFirstPage() {
    std::string taken = std::move(firstPage_);
    firstPage_.clear();
    if (!taken.empty()) ourTargets_.insert(taken);
    return taken;
}

void BrowserEnvironment::CloseStrangers() {
    // A target being made may be announced before its maker learns its id: decide only when none is.
    if (creatingTargets_ > 0) return;
    for (const std::string& targetId : strangers_) {
        if (ourTargets_.count(targetId)) continue;
        JsonValue params = JsonValue::Object();
        params.Set("targetId", JsonValue::String(targetId));
        connection_->Send("Target.closeTarget", std::move(params));
    }
    strangers_.clear();
}

void BrowserEnvironment::AddSession(const std::string& sessionId,
                                    const std::weak_ptr<BrowserController>& controller) {
    sessions_[sessionId] = controller;
}

void BrowserEnvironment::RemoveSession(const std::string& sessionId) {
    sessions_.erase(sessionId);
}

HRESULT BrowserEnvironment::CreateController(HWND parent, ControllerCreatedHandler handler, void* context) {
    if (!handler) return E_POINTER;
    auto controller = std::make_shared<BrowserController>(queue_, parent, shared_from_this());
    controller->Start(controller, handler, context);
    return S_OK;
}

}  // namespace dj::webview::browser
