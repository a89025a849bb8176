/*
 * Answers modal message boxes for a test whose own thread they block. A watcher thread polls the
 * given thread for a visible dialog with the given caption, copies its text, counts it and posts
 * it the OK command. The test reads the count and text while the watcher runs, so both sides share
 * one block of atomics and a locked string. Destruction stops and joins the watcher.
 */
#include <atomic>
#include <mutex>
#include <thread>

#include "note_window_fixture.h"

namespace dj::test {

// threadId and caption are set before the watcher starts and only read afterwards, so they need no
// lock.
struct MessageBoxCloser::Shared {
    DWORD threadId = 0;
    std::wstring caption;
    std::atomic<bool> stop{false};
    std::atomic<int> closed{0};
    mutable std::mutex lock;
    std::wstring text;
    std::thread watcher;
};

namespace {

std::wstring TextOf(HWND window) {
    wchar_t buffer[512] = {};
    ::GetWindowTextW(window, buffer, 512);
    return buffer;
}

std::wstring ClassOf(HWND window) {
    wchar_t buffer[64] = {};
    ::GetClassNameW(window, buffer, 64);
    return buffer;
}

struct Search {
    const std::wstring* caption;
    HWND box = nullptr;
};

// #32770 is the window class of standard dialogs. It is tested first, so a caption is fetched only
// from dialogs; FALSE ends the enumeration at the first match.
BOOL CALLBACK FindBox(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    if (ClassOf(window) == L"#32770" && TextOf(window) == *search->caption && ::IsWindowVisible(window)) {
        search->box = window;
        return FALSE;
    }
    return TRUE;
}

// The last Static control with text wins; an empty one, such as an icon's, does not overwrite it.
BOOL CALLBACK CollectStatic(HWND window, LPARAM context) {
    if (_wcsicmp(ClassOf(window).c_str(), L"Static") == 0) {
        const std::wstring text = TextOf(window);
        if (!text.empty()) *reinterpret_cast<std::wstring*>(context) = text;
    }
    return TRUE;
}

}  // namespace

MessageBoxCloser::MessageBoxCloser(DWORD threadId, std::wstring caption)
    : shared_(std::make_shared<Shared>()) {
    shared_->threadId = threadId;
    shared_->caption = std::move(caption);
    std::shared_ptr<Shared> shared = shared_;
    shared_->watcher = std::thread([shared] {
        while (!shared->stop.load()) {
            Search search{&shared->caption};
            ::EnumThreadWindows(shared->threadId, &FindBox, reinterpret_cast<LPARAM>(&search));
            if (search.box) {
                std::wstring text;
                ::EnumChildWindows(search.box, &CollectStatic, reinterpret_cast<LPARAM>(&text));
                {
                    std::lock_guard<std::mutex> guard(shared->lock);
                    shared->text = text;
                }
                // Counted before the box closes, so the thread it blocked sees the count when it returns.
                shared->closed.fetch_add(1);
                ::PostMessageW(search.box, WM_COMMAND, IDOK, 0);
                // Wait until that box is gone before looking for another one.
                for (int i = 0; i < 500 && ::IsWindow(search.box); ++i) ::Sleep(10);
            }
            ::Sleep(20);
        }
    });
}

// The flag is read only between rounds, so the join may wait while a box closes.
MessageBoxCloser::~MessageBoxCloser() {
    shared_->stop.store(true);
    shared_->watcher.join();
}

int MessageBoxCloser::Closed() const {
    return shared_->closed.load();
}

std::wstring MessageBoxCloser::Text() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    return shared_->text;
}

}  // namespace dj::test
