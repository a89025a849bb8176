#pragma once
// The local API's pipe server: one thread accepts connections and hands each to a serving thread of a small
// pool, which reads one request frame, has it answered and writes one response frame, so that a client that
// stalls holds up no one but itself. Serving threads wait for the next connection once done (creating a
// thread costs more than a whole answer under Wine) and end after a while without work. It knows nothing of
// notes; its owner supplies the handler.
#include <windows.h>

#include <memory>
#include <string>

#include "api/api_envelope.h"

namespace dj {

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
// Connections served at the same time, and so serving threads: as many as the pipe has instances, less the
// one that waits for the next client and one connected while every thread is busy (the system refuses any
// more). A stalled client costs a thread, never another client's turn: scores of scripts that hang or keep
// reconnecting held a pool of 32 for their whole bounds, and an ordinary request waited 3 s behind them.
inline constexpr size_t kApiMaxConnections = PIPE_UNLIMITED_INSTANCES - 2;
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
    DWORD stopWaitMs = kApiStopWaitMs;
    // A handler that keeps its own order (the engine's queues every request on its thread) may be called
    // for several connections at once, so that reading and answering one request overlaps another's work.
    bool concurrentHandler = false;
};

enum class ApiServerStopped {
    NotRunning,  // nothing to stop
    Ended,       // the serving threads ended by themselves
    // One, held up by its handler, did not end within the stop bound. Its I/O was cancelled and it ends by
    // itself once the handler returns, on a state of its own: it touches nothing of the stopped server.
    LeftToEnd,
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

    bool Running() const;
    // Serving threads alive, busy or waiting for a connection (tests).
    size_t ServingThreads();

  private:
    // All that the server's threads work on. Each thread holds it until it ends, so a thread that outlives
    // Stop (and the server object) runs on nothing freed; ending it forcibly instead could leave a lock it
    // held, the heap's among them, held for ever.
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace dj
