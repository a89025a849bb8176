// The API server's serving threads: a pool that grows to kApiMaxConnections while connections arrive faster
// than they are answered, and shrinks again when idle. Starting a thread under Wine costs several
// milliseconds, more than a whole answer of the engine, so a thread that has served a connection waits for
// the next one instead of ending.
#include "api/api_server.h"

namespace dj {

namespace {
// While every serving thread is busy, the accepting thread looks again at least this often (a thread that
// could not be started leaves no one to signal).
constexpr DWORD kFreeThreadRetryMs = 50;
}  // namespace

bool ApiServer::HandOver(UniqueFile& pipe) {
    for (;;) {
        if (running_.load() == 0) return false;
        bool serveHere = false;
        {
            std::lock_guard<std::mutex> hold(poolLock_);
            if (busy_ < alive_) {
                Queue(pipe);  // a serving thread is waiting
                return true;
            }
            if (alive_ < kApiMaxConnections) {
                if (QueueForANewThread(pipe)) return true;
                serveHere = alive_ == 0;
            }
        }
        if (serveHere) {
            // No thread to spare and none that will come free: served here, as one would be without threads.
            EndConnection(std::move(pipe));
            return true;
        }
        // Every serving thread is busy: one comes free within its connection's bounds, or at once on stop.
        const HANDLE waits[2] = {freed_.Get(), stopEvent_.Get()};
        ::WaitForMultipleObjects(2, waits, FALSE, kFreeThreadRetryMs);
    }
}

bool ApiServer::QueueForANewThread(UniqueFile& pipe) {
    ForgetEndedThreads();
    // Threads that decided to end keep their handles here until they have; no allocation on this path.
    if (threads_.size() >= threads_.capacity()) return false;
    UniqueHandle thread(::CreateThread(nullptr, 0, &ApiServer::ServingThreadMain, this, 0, nullptr));
    if (!thread) return false;
    threads_.push_back(std::move(thread));
    ++alive_;
    Queue(pipe);
    return true;
}

void ApiServer::Queue(UniqueFile& pipe) {
    // busy_ never exceeds alive_, which never exceeds the ring's size.
    queued_[(queueHead_ + queueLength_) % kApiMaxConnections] = std::move(pipe);
    ++queueLength_;
    ++busy_;
    ::ReleaseSemaphore(work_.Get(), 1, nullptr);
}

void ApiServer::ForgetEndedThreads() {
    std::erase_if(threads_, [](const UniqueHandle& thread) {
        return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0;
    });
}

DWORD WINAPI ApiServer::ServingThreadMain(void* self) {
    static_cast<ApiServer*>(self)->ServingLoop();
    return 0;
}

void ApiServer::ServingLoop() {
    const HANDLE waits[2] = {stopEvent_.Get(), work_.Get()};
    // One event for every connection this thread serves (null if none could be made: then each makes its
    // own).
    const UniqueHandle ioEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    for (;;) {
        const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, options_.idleThreadMs);
        if (woke != WAIT_OBJECT_0 + 1) {
            std::lock_guard<std::mutex> hold(poolLock_);
            // A connection queued just as the idle wait ended is still this thread's to serve; under the lock
            // the accepting thread cannot count on this thread any more once it has left.
            if (woke != WAIT_TIMEOUT || ::WaitForSingleObject(work_.Get(), 0) != WAIT_OBJECT_0) {
                --alive_;
                return;
            }
        }
        ServeQueued(ioEvent.Get());
    }
}

void ApiServer::ServeQueued(HANDLE ioEvent) {
    UniqueFile pipe;
    {
        std::lock_guard<std::mutex> hold(poolLock_);
        pipe = std::move(queued_[queueHead_]);
        queueHead_ = (queueHead_ + 1) % kApiMaxConnections;
        --queueLength_;
    }
    EndConnection(std::move(pipe), ioEvent);
    {
        std::lock_guard<std::mutex> hold(poolLock_);
        --busy_;
    }
    ::SetEvent(freed_.Get());
}

size_t ApiServer::ServingThreads() {
    std::lock_guard<std::mutex> hold(poolLock_);
    return alive_;
}

}  // namespace dj
