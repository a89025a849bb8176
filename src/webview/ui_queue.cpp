/*
 * Post adds a task to a deque under a lock and wakes the thread's hidden window with a message;
 * the window procedure then empties the deque. Delayed tasks wait in a map keyed by timer id,
 * which has no lock and so belongs to the UI thread alone. A thread-local pointer holds each
 * thread's queue.
 */
#include "webview/ui_queue.h"

namespace dj::webview {

namespace {
constexpr UINT kRunMessage = WM_APP + 1;
constexpr wchar_t kClassName[] = L"DeskjotterWebViewQueue";

bool RegisterQueueClass(WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

thread_local std::shared_ptr<UiQueue> tlsQueue;
}  // namespace

std::shared_ptr<UiQueue> UiQueue::ForCurrentThread() {
    if (tlsQueue) return tlsQueue;
    static const bool registered = RegisterQueueClass(&UiQueue::WindowProc);
    std::shared_ptr<UiQueue> queue(new UiQueue());
    queue->threadId_ = ::GetCurrentThreadId();
    if (registered) {
        queue->window_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                           ::GetModuleHandleW(nullptr), nullptr);
        // Until this is set, the window procedure finds no queue and passes messages on to the
        // default one.
        if (queue->window_)
            ::SetWindowLongPtrW(queue->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(queue.get()));
    }
    tlsQueue = queue;
    return queue;
}

UiQueue::~UiQueue() {
    // DestroyWindow works only on the thread that made the window.
    if (window_ && OnUiThread()) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
}

bool UiQueue::Post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!window_) return false;
    tasks_.push_back(std::move(task));
    // One wake serves many tasks: three posts before the loop turns send one message.
    if (!wakePosted_) {
        if (!::PostMessageW(window_, kRunMessage, 0, 0)) {
            // Without a wake nothing would run the task, so it is taken back.
            tasks_.pop_back();
            return false;
        }
        wakePosted_ = true;
    }
    return true;
}

void UiQueue::PostDelayed(unsigned delayMs, std::function<void()> task) {
    if (!window_) return;
    const UINT_PTR id = nextTimer_++;
    timers_[id] = std::move(task);
    if (!::SetTimer(window_, id, delayMs, nullptr)) timers_.erase(id);
}

void UiQueue::RunPending() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared before the tasks run, so a post from now on sends its own wake; one that finds
        // the deque empty does no harm.
        wakePosted_ = false;
    }
    // One at a time, so that a task that pumps messages (a dialog) lets later tasks run meanwhile.
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs outside the lock, since the task may itself call Post.
        task();
    }
}

// Windows timers repeat, so this one is killed first. The entry is erased before the task runs, so
// the task may call PostDelayed.
void UiQueue::RunTimer(UINT_PTR id) {
    ::KillTimer(window_, id);
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    std::function<void()> task = std::move(it->second);
    timers_.erase(it);
    task();
}

LRESULT CALLBACK UiQueue::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* queue = reinterpret_cast<UiQueue*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (queue) {
        // The thread's own reference keeps the queue alive while its tasks run.
        if (message == kRunMessage) {
            queue->RunPending();
            return 0;
        }
        if (message == WM_TIMER) {
            queue->RunTimer(wParam);
            return 0;
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace dj::webview
