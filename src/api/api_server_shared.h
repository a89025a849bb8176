#pragma once
// The state the API server's threads share: the accepting thread, the pool of serving threads and the thread
// that stops them. Private to the server's own files.
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/api_pipe_security.h"
#include "api/api_server.h"
#include "platform/unique_handle.h"

namespace dj {

class OverlappedPipe;

struct ApiServer::Shared : std::enable_shared_from_this<ApiServer::Shared> {
    ApiServerOptions options;
    OwnerOnlySecurity security;
    UniqueHandle acceptThread;
    std::atomic<DWORD> acceptThreadId{0};
    UniqueFile firstInstance;  // created by Start, taken by the accepting thread
    UniqueHandle stopEvent;
    std::atomic<LONG> running{0};
    // The serving threads' handles; touched by the accepting thread, and by Stop only once that thread has
    // ended. Ended threads' handles stay until the next hand-over forgets them.
    std::vector<UniqueHandle> threads;
    // Connected pipes not yet taken by a serving thread (a ring); one count of work each.
    std::mutex poolLock;
    UniqueFile queued[kApiMaxConnections];
    size_t queueHead = 0, queueLength = 0;
    size_t alive = 0;    // serving threads that have not decided to end
    size_t busy = 0;     // connections queued or being served
    UniqueHandle work;   // semaphore: connections waiting in the ring
    UniqueHandle freed;  // auto-reset: a serving thread finished a connection
    std::mutex handlerLock;

    // Starts a thread at entry, which is given a heap copy of a shared pointer to this state and keeps it
    // until it ends; null when none could be started.
    HANDLE StartThread(LPTHREAD_START_ROUTINE entry, DWORD* threadId = nullptr);
    static std::shared_ptr<Shared> TakeHeld(void* held);
    static DWORD WINAPI AcceptThreadMain(void* held);
    static DWORD WINAPI ServingThreadMain(void* held);

    void AcceptLoop();
    // Gives the connected pipe to a waiting serving thread, or to a new one, or waits until one is free.
    // False when stopping: the caller drops the connection.
    bool HandOver(UniqueFile& pipe);
    bool QueueForANewThread(UniqueFile& pipe);
    void Queue(UniqueFile& pipe);
    void ServingLoop();
    // ioEvent: the serving thread's own event for its pipe operations.
    void ServeQueued(HANDLE ioEvent);
    void ForgetEndedThreads();
    void EndConnection(UniqueFile pipe, HANDLE ioEvent = nullptr);
    // True when the whole response was written: the client can still read it after the server's end closes.
    bool ServeConnection(HANDLE pipe, HANDLE ioEvent);
    // The request frame's body; false when the client sent no whole frame within its bounds.
    bool ReadRequest(OverlappedPipe& io, std::string& request);
    void Answer(const std::string& requestText, ApiEnvelope& envelope, CommandResult& result);
    // After the stop event: waits for every thread within the stop bound; false when one is left to end.
    bool EndThreads();
    // Connections no serving thread took before the stop lose their connection.
    void DropQueued();
};

}  // namespace dj
