#pragma once
// Carrying one local-API request from the server's thread to the engine thread and its answer back. The
// request is sent to the engine window with a time-out; a request whose sender stopped waiting still runs
// later, so the request and its result live in a call record that the sender and the engine own together
// and that the last of them frees. The sender's own result is written only from a finished call.
#include <windows.h>

#include <atomic>

#include "api/api_envelope.h"

namespace dj {

inline constexpr DWORD kEngineApiTimeoutMs = 5000;

// The command that answers a request on the engine thread. The program's is the note command set.
using EngineApiCommand = void (*)(const ApiEnvelope& request, CommandResult& result);

struct EngineApiCall {
    ApiEnvelope request;
    CommandResult result;
    EngineApiCommand command = nullptr;
    std::atomic<long> references{1};
};

// Sends the request to the engine window for notices and waits at most timeoutMs. Without a usable
// engine window: "not_ready" / "GUI thread is not available"; without an answer in time: "ui_timeout" /
// "GUI thread did not answer the API request". True when the command ran and filled result.
bool SendApiRequestToEngine(const ApiEnvelope& request, CommandResult& result, EngineApiCommand command,
                            DWORD timeoutMs);

// Engine thread, on WM_ENGINE_API_REQUEST: runs the call's command and drops the engine's reference.
void RunEngineApiCall(LPARAM call);

// The handler the engine gives the API server: the note command set behind the 5000 ms time-out. Runs on
// the server's thread; context is unused.
bool HandleApiRequest(const ApiEnvelope& request, CommandResult& result, void* context);

}  // namespace dj
