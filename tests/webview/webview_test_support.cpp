/*
 * Turns the web view's callback-based creation into calls that return a finished record, so that
 * tests can read top to bottom. Each creation passes a kept record as the handler's context, pumps
 * messages until the handler has marked it or time runs out, and then hands a copy to the caller.
 * The window class here supplies the parent for controllers.
 */
#include "webview_test_support.h"

#include <vector>

#include "support/message_pump.h"
#include "webview/browser/browser_processes.h"

namespace dj::webview::test {

namespace {
constexpr wchar_t kHostClass[] = L"DeskjotterWebViewTestHost";

// A handler may still run after a wait gave up; what it writes to must outlive the wait.
std::shared_ptr<Created> KeptForHandler() {
    // Never emptied: the handlers get a raw pointer to a record, so each record stays until the
    // process ends.
    static std::vector<std::shared_ptr<Created>> kept;
    kept.push_back(std::make_shared<Created>());
    return kept.back();
}

// The caller gets the objects; the kept record must not hold them beyond the caller's wishes.
Created TakeResult(Created& kept) {
    // The copy is made first and shares ownership, so the resets below drop only the record's
    // references and the caller decides when the objects end.
    Created result = kept;
    kept.environment.reset();
    kept.controller.reset();
    return result;
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    return dj::test::PumpMessagesUntil(done, timeoutMs);
}

void PumpFor(DWORD milliseconds) {
    dj::test::PumpMessagesFor(milliseconds);
}

HostWindow::HostWindow(int x, int y, int width, int height, bool shown) {
    // A static initializer runs once per process, however many windows are made; registering the
    // same class name again would fail.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = HostProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = kHostClass;
        return ::RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    // The client size is widened to the outer size. Width and height are then taken as
    // differences, because the adjustment may move left and top below zero.
    RECT rect{0, 0, width, height};
    ::AdjustWindowRectEx(&rect, WS_POPUP | WS_CLIPCHILDREN, FALSE, WS_EX_TOPMOST);
    window_ =
        ::CreateWindowExW(WS_EX_TOPMOST, kHostClass, L"web view test",
                          WS_POPUP | WS_CLIPCHILDREN | (shown ? WS_VISIBLE : 0), x, y, rect.right - rect.left,
                          rect.bottom - rect.top, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

HostWindow::~HostWindow() {
    // Windows lets only the thread that created a window destroy it, so the object must end on
    // that thread.
    if (window_) ::DestroyWindow(window_);
}

Created CreateEnvironmentAndWait(const std::wstring& userDataFolder, DWORD timeoutMs) {
    auto created = KeptForHandler();
    created->callResult = CreateEnvironment(
        nullptr, userDataFolder.c_str(),
        [](void* context, HRESULT result, const std::shared_ptr<Environment>& environment) {
            // The lambda captures nothing, so the record can reach it only through the context
            // pointer.
            auto* c = static_cast<Created*>(context);
            c->handled = true;
            c->handlerResult = result;
            c->environment = environment;
        },
        created.get());
    // A call that failed at once is not waited for. After a timeout handled is still false and
    // handlerResult still E_FAIL, which tells it from a handler that reported an error.
    if (SUCCEEDED(created->callResult)) PumpUntil([&] { return created->handled; }, timeoutMs);
    return TakeResult(*created);
}

Created CreateControllerAndWait(Environment& environment, HWND parent, DWORD timeoutMs) {
    auto created = KeptForHandler();
    created->callResult = environment.CreateController(
        parent,
        [](void* context, HRESULT result, const std::shared_ptr<Controller>& controller) {
            auto* c = static_cast<Created*>(context);
            c->handled = true;
            c->handlerResult = result;
            c->controller = controller;
        },
        created.get());
    // Same rule as for the environment: wait only when the call was accepted, and let handled show
    // whether the handler ran.
    if (SUCCEEDED(created->callResult)) PumpUntil([&] { return created->handled; }, timeoutMs);
    return TakeResult(*created);
}

void SelectBackend(const wchar_t* name) {
    ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", name);
}

int CountBrowserProcesses(const std::wstring& userDataFolder) {
    return static_cast<int>(ListBrowserProcesses(userDataFolder).size());
}

}  // namespace dj::webview::test
