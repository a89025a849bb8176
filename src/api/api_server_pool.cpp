// The API server's serving threads: a pool that grows to kApiMaxConnections while connections arrive faster
// than they are answered, and shrinks again when idle. Starting a thread under Wine costs several
// milliseconds, more than a whole answer of the engine, so a thread that has served a connection waits for
// the next one instead of ending.
#include "api/api_server.h"

#include "api/api_server_shared.h"

namespace dj {

namespace {
// While every serving thread is busy, the accepting thread looks again at least this often (a thread that
// could not be started leaves no one to signal).
constexpr DWORD kFreeThreadRetryMs = 50;
}  // namespace

bool ApiServer::Shared::HandOver(UniqueFile& pipe) {
    for (;;) {
        if (running.load() == 0) return false;
        bool serveHere = false;
        {
            std::lock_guard<std::mutex> hold(poolLock);
            if (busy < alive) {
                Queue(pipe);  // a serving thread is waiting
                return true;
            }
            if (alive < kApiMaxConnections) {
                if (QueueForANewThread(pipe)) return true;
                serveHere = alive == 0;
            }
        }
        if (serveHere) {
            // No thread to spare and none that will come free: served here, as one would be without threads.
            EndConnection(std::move(pipe));
            return true;
        }
        // Every serving thread is busy: one comes free within its connection's bounds, or at once on stop.
        const HANDLE waits[2] = {freed.Get(), stopEvent.Get()};
        ::WaitForMultipleObjects(2, waits, FALSE, kFreeThreadRetryMs);
    }
}

bool ApiServer::Shared::QueueForANewThread(UniqueFile& pipe) {
    ForgetEndedThreads();
    // Threads that decided to end keep their handles here until they have; nothing on this path throws.
    if (threads.size() >= threads.capacity()) return false;
    UniqueHandle thread(StartThread(&Shared::ServingThreadMain));
    if (!thread) return false;
    threads.push_back(std::move(thread));
    ++alive;
    Queue(pipe);
    return true;
}

void ApiServer::Shared::Queue(UniqueFile& pipe) {
    // busy never exceeds alive, which never exceeds the ring's size.
    queued[(queueHead + queueLength) % kApiMaxConnections] = std::move(pipe);
    ++queueLength;
    ++busy;
    ::ReleaseSemaphore(work.Get(), 1, nullptr);
}

void ApiServer::Shared::ForgetEndedThreads() {
    std::erase_if(threads, [](const UniqueHandle& thread) {
        return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0;
    });
}

void ApiServer::Shared::ServingLoop() {
    const HANDLE waits[2] = {stopEvent.Get(), work.Get()};
    // One event for every connection this thread serves (null if none could be made: then each makes its
    // own).
    const UniqueHandle ioEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    for (;;) {
        const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, options.idleThreadMs);
        if (woke != WAIT_OBJECT_0 + 1) {
            std::lock_guard<std::mutex> hold(poolLock);
            // A connection queued just as the idle wait ended is still this thread's to serve; under the lock
            // the accepting thread cannot count on this thread any more once it has left.
            if (woke != WAIT_TIMEOUT || ::WaitForSingleObject(work.Get(), 0) != WAIT_OBJECT_0) {
                --alive;
                return;
            }
        }
        ServeQueued(ioEvent.Get());
    }
}

void ApiServer::Shared::ServeQueued(HANDLE ioEvent) {
    UniqueFile pipe;
    {
        std::lock_guard<std::mutex> hold(poolLock);
        pipe = std::move(queued[queueHead]);
        queueHead = (queueHead + 1) % kApiMaxConnections;
        --queueLength;
    }
    EndConnection(std::move(pipe), ioEvent);
    {
        std::lock_guard<std::mutex> hold(poolLock);
        --busy;
    }
    ::SetEvent(freed.Get());
}

}  // namespace dj
