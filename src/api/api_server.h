#pragma once
// The local API's pipe server: one thread accepts connections and hands each to a serving thread of a small
// pool, which reads one request frame, has it answered and writes one response frame, so that a client that
// stalls holds up no one but itself. Serving threads wait for the next connection once done (creating a
// thread costs more than a whole answer under Wine) and end after a while without work. It knows nothing of
// notes; its owner supplies the handler.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "api/api_envelope.h"
#include "api/api_pipe_security.h"
#include "platform/unique_handle.h"

namespace dj {

class OverlappedPipe;

// Called on a connection's thread for every request that parsed and is not "ping", never twice at the same
// time unless the options say it may be. It fills the result and returns true when that result is to be sent
// as it is (a failure included). False means it produced no answer: a failure it set is sent; a result left
// ok becomes "unavailable".
using ApiHandler = bool (*)(const ApiEnvelope& request, CommandResult& result, void* context);

// How long a connected client has to deliver its whole request, and to take its whole response, before it
// is dropped: one stuck script must not hold up every other client.
inline constexpr DWORD kApiRequestTimeoutMs = 3000;
inline constexpr DWORD kApiResponseTimeoutMs = 5000;
// How long Stop waits for the serving threads; above the engine handler's own 5000 ms bound.
inline constexpr DWORD kApiStopWaitMs = 6000;
// Connections served at the same time, and so serving threads; one more connection waits until one of them
// ends (each ends within the bounds above).
inline constexpr size_t kApiMaxConnections = 32;
// A serving thread without a connection for this long ends; the next busy moment starts new ones.
inline constexpr DWORD kApiIdleThreadMs = 30000;

struct ApiServerOptions {
    std::wstring pipeName;  // the full name, \\.\pipe\…
    std::string apiName;    // signs every response
    ApiHandler handler = nullptr;
    void* context = nullptr;
    DWORD requestTimeoutMs = kApiRequestTimeoutMs;
    DWORD responseTimeoutMs = kApiResponseTimeoutMs;
    DWORD idleThreadMs = kApiIdleThreadMs;
    // A handler that keeps its own order (the engine's queues every request on its thread) may be called
    // for several connections at once, so that reading and answering one request overlaps another's work.
    bool concurrentHandler = false;
};

enum class ApiServerStopped {
    NotRunning,  // nothing to stop
    Ended,       // the serving threads ended by themselves
    Terminated,  // one did not end within kApiStopWaitMs and was terminated
};

class ApiServer {
  public:
    ApiServer() = default;
    ~ApiServer() { Stop(); }
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // Serves PipeNameFor(applicationName). True also when already running. On false, error says why. The
    // first pipe instance exists when Start returns, so a client may connect at once.
    bool Start(const wchar_t* applicationName, ApiHandler handler, void* context, std::wstring* error);
    // Serves the pipe the options name (tests and benchmarks use pipes of their own).
    bool Start(const ApiServerOptions& options, std::wstring* error);
    // Safe when not running and when called twice.
    ApiServerStopped Stop();

    bool Running() const { return running_.load() != 0; }
    // Serving threads alive, busy or waiting for a connection (tests).
    size_t ServingThreads();

  private:
    static DWORD WINAPI ThreadMain(void* self);
    static DWORD WINAPI ServingThreadMain(void* self);
    void AcceptLoop(UniqueFile first);
    // Gives the connected pipe to a waiting serving thread, or to a new one, or waits until one is free.
    // False when stopping: the caller drops the connection.
    bool HandOver(UniqueFile& pipe);
    bool QueueForANewThread(UniqueFile& pipe);
    void Queue(UniqueFile& pipe);
    // ioEvent: the serving thread's own event for its pipe operations.
    void ServeQueued(HANDLE ioEvent);
    void ServingLoop();
    void ForgetEndedThreads();
    // True when the whole response was written: the client can still read it after the server's end closes.
    bool ServeConnection(HANDLE pipe, HANDLE ioEvent);
    void EndConnection(UniqueFile pipe, HANDLE ioEvent = nullptr);
    // The request frame's body; false when the client sent no whole frame within its bounds.
    bool ReadRequest(OverlappedPipe& io, std::string& request);
    void Answer(const std::string& requestText, ApiEnvelope& envelope, CommandResult& result);
    bool StopThreads();

    ApiServerOptions options_;
    OwnerOnlySecurity security_;
    UniqueHandle thread_;
    std::atomic<DWORD> threadId_{0};
    UniqueFile firstInstance_;  // created by Start, handed to the thread
    UniqueHandle stopEvent_;
    std::atomic<LONG> running_{0};
    // The serving threads' handles; touched by the accepting thread, and by Stop only once that thread has
    // ended. Ended threads' handles stay until the next hand-over forgets them.
    std::vector<UniqueHandle> threads_;
    // Connected pipes not yet taken by a serving thread (a ring); one count of work_ each.
    std::mutex poolLock_;
    UniqueFile queued_[kApiMaxConnections];
    size_t queueHead_ = 0, queueLength_ = 0;
    size_t alive_ = 0;    // serving threads that have not decided to end
    size_t busy_ = 0;     // connections queued or being served
    UniqueHandle work_;   // semaphore: connections waiting in the ring
    UniqueHandle freed_;  // auto-reset: a serving thread finished a connection
    std::mutex handlerLock_;
};

}  // namespace dj
