#pragma once
// Carrying one local-API request from the server's thread to the engine thread and its answer back,
// within 5000 ms. A request whose sender stopped waiting still runs later, so the request and its result
// live in a call record that the sender and the engine's task own together; the sender's own result is
// written only from a call that finished in time.
//
// The call is an engine task (engine_task.h), posted to the engine window with the sender waiting on an
// event. A message sent with SendMessageTimeout would do the same on Windows, but Wine withdraws a sent
// message whose sender timed out, and the request would silently never run.
#include <windows.h>

#include "api/api_envelope.h"

namespace dj {

inline constexpr DWORD kEngineApiTimeoutMs = 5000;

// The command that answers a request on the engine thread. The program's is the note command set.
using EngineApiCommand = void (*)(const ApiEnvelope& request, CommandResult& result);

// A read answered on the server's own thread, without the engine thread: true when it filled result, false
// when the request must go to the engine thread after all. syncTicket is the watch's round the request
// asked for as it arrived (AskNoteSyncRound). The program's answers from the engine's published snapshot.
using EngineApiReader = bool (*)(const ApiEnvelope& request, unsigned long long syncTicket,
                                 CommandResult& result);

// The command that the engine's API server runs for every request. The engine does not know the note
// command set; whoever starts the engine hands it over first (the hook does). Any thread.
void SetEngineApiCommand(EngineApiCommand command);
// The reader tried first for the reads (status, get, list, search), which it may give back; none: every
// read goes to the engine.
void SetEngineApiReader(EngineApiReader reader);

// Hands the request to the engine window for notices and waits at most timeoutMs. Without a usable
// engine window: "not_ready" / "GUI thread is not available"; without an answer in time: "ui_timeout" /
// "GUI thread did not answer the API request". True when the command ran and filled result.
bool SendApiRequestToEngine(const ApiEnvelope& request, CommandResult& result, EngineApiCommand command,
                            DWORD timeoutMs);

// The handler the engine gives the API server: a read that the reader answers at once, otherwise the command
// handed over, the two behind one 5000 ms time-out ("not_ready" while none was handed over). Runs on the
// server's thread; context is unused.
bool HandleApiRequest(const ApiEnvelope& request, CommandResult& result, void* context);

}  // namespace dj
