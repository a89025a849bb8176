#pragma once
// Hands work to the UI thread: tasks run in order from that thread's message loop, through a hidden
// message-only window. Any thread may post; a task posted from another thread must not own UI objects
// (it may be dropped on the poster's thread when the UI thread is gone), so such tasks hold weak references.
#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace dj::webview {

class UiQueue {
  public:
    // The queue of the calling thread, created on first use.
    static std::shared_ptr<UiQueue> ForCurrentThread();
    ~UiQueue();
    UiQueue(const UiQueue&) = delete;
    UiQueue& operator=(const UiQueue&) = delete;

    // False when the UI thread's window is gone (the task is then dropped).
    bool Post(std::function<void()> task);
    // UI thread only: runs the task after at least delayMs milliseconds.
    void PostDelayed(unsigned delayMs, std::function<void()> task);
    bool OnUiThread() const { return ::GetCurrentThreadId() == threadId_; }

  private:
    UiQueue() = default;
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunPending();
    void RunTimer(UINT_PTR id);

    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool wakePosted_ = false;
    std::map<UINT_PTR, std::function<void()>> timers_;
    UINT_PTR nextTimer_ = 1;
};

}  // namespace dj::webview
