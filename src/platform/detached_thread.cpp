#include "platform/detached_thread.h"

#include <windows.h>

#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "platform/unique_handle.h"

namespace dj {

namespace {

// Under Wine a thread that CreateThread reported as started is ended by the wineserver before it reaches its
// function when the server has run out of file descriptors (each thread of every process of the prefix holds
// a few there): its handle is signalled with exit code 1 and its work never runs. Starts that did not wait
// for their threads piled up thousands of threads not yet running and got there. So the starter waits until
// its thread has taken the work, which keeps one start per starter in flight, and starts another one for the
// work when the thread ended first.
constexpr int kStartAttempts = 16;
// The pause before attempt n is n times this: the descriptors that other threads free come back meanwhile.
constexpr DWORD kRetryPauseStepMs = 5;
// A thread that has neither taken its work nor ended by then is given up on, and the work with it: the
// caller learns that no thread could be started instead of waiting on.
constexpr DWORD kStartWaitMs = 10000;

// One start attempt, shared by the starter and its thread. Whoever sets taken first owns the work: the
// thread runs it, or the starter takes it back and the thread, should it still get going, ends at once.
struct Launch {
    std::function<void()> work;
    std::atomic<bool> taken{false};
    UniqueHandle running;  // set by the thread once it has taken the work
};

DWORD WINAPI RunDetachedWork(void* parameter) {
    std::shared_ptr<Launch> launch;
    {
        const std::unique_ptr<std::shared_ptr<Launch>> share(
            static_cast<std::shared_ptr<Launch>*>(parameter));
        launch = std::move(*share);
    }
    if (launch->taken.exchange(true)) return 0;  // its starter gave up on this thread
    ::SetEvent(launch->running.Get());
    try {
        launch->work();
    } catch (...) {
        std::terminate();  // nothing may unwind out of a thread
    }
    return 0;
}

}  // namespace

bool StartDetachedThread(std::function<void()> work) {
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (attempt > 0) ::Sleep(static_cast<DWORD>(attempt) * kRetryPauseStepMs);
        std::shared_ptr<Launch> launch;
        try {
            launch = std::make_shared<Launch>();
        } catch (const std::bad_alloc&) {
            return false;
        }
        launch->running.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!launch->running) return false;
        launch->work = std::move(work);
        // The thread's own share. A thread that never gets going never frees it; it must stay valid anyway,
        // since such a thread might still read it late.
        auto* share = new (std::nothrow) std::shared_ptr<Launch>(launch);
        if (share == nullptr) return false;
        const UniqueHandle thread(::CreateThread(nullptr, 0, &RunDetachedWork, share, 0, nullptr));
        if (!thread) {
            // The same shortage can refuse the start outright.
            delete share;
            work = std::move(launch->work);
            continue;
        }
        // Both are signalled once the thread has run its work and ended: the wait then answers the first.
        const HANDLE signals[] = {launch->running.Get(), thread.Get()};
        const DWORD waited = ::WaitForMultipleObjects(2, signals, FALSE, kStartWaitMs);
        if (waited == WAIT_OBJECT_0) return true;
        if (launch->taken.exchange(true)) return true;  // it took the work just now after all
        work = std::move(launch->work);
        launch->running.Reset();
        if (waited != WAIT_OBJECT_0 + 1) return false;  // neither taken nor ended in time
    }
    return false;
}

}  // namespace dj
