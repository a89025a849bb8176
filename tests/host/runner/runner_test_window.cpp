#include "runner_test_window.h"

#include <memory>

#include "support/message_pump.h"

namespace dj::test {

namespace {
constexpr wchar_t kClassName[] = L"DjRunnerTestResults";
}

ResultWindow::ResultWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &ResultWindow::Procedure;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    ::RegisterClassExW(&wc);
    window_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
}

ResultWindow::~ResultWindow() {
    if (window_) ::DestroyWindow(window_);
    // Results that arrive after the window is gone are freed by nobody; the runner drops them itself when
    // posting fails, which is what a destroyed window gives.
}

LRESULT CALLBACK ResultWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ResultWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kTestResultMessage && self != nullptr) {
        std::unique_ptr<RunResult> result(reinterpret_cast<RunResult*>(lParam));
        self->results_.push_back(std::move(*result));
        self->arrivals_.push_back(::GetTickCount64());
        return 0;
    }
    if (message == WM_NCDESTROY) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

bool ResultWindow::WaitFor(size_t count, DWORD timeoutMs) {
    return PumpMessagesUntil([&] { return results_.size() >= count; }, timeoutMs);
}

void ResultWindow::PumpFor(DWORD milliseconds) {
    const size_t never = static_cast<size_t>(-1);
    WaitFor(never, milliseconds);
}

}  // namespace dj::test
