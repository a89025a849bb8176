#include "engine/engine_api_request.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#include "engine/api_request_traffic.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/note_sync.h"
#include "platform/ascii_case.h"

namespace dj {
namespace {

std::atomic<EngineApiCommand> g_apiCommand{nullptr};
std::atomic<EngineApiReader> g_apiReader{nullptr};

// What the sender and a late run share: the request and the result the command writes.
struct ApiCall {
    ApiEnvelope request;
    CommandResult result;
    std::atomic<bool> taken{false};  // no longer among the waiting requests

    void StopWaiting() {
        if (!taken.exchange(true)) CountApiRequestTaken();
    }
};

bool Fail(CommandResult& result, const char* code, const char* message) {
    result = CommandResult{};
    result.ok = false;
    result.code = code;
    result.message = message;
    return false;
}

bool NotReady(CommandResult& result) {
    return Fail(result, "not_ready", "GUI thread is not available");
}
bool TimedOut(CommandResult& result) {
    return Fail(result, "ui_timeout", "GUI thread did not answer the API request");
}

// Commands that only read: they may pass the work queued ahead of them.
EngineLane LaneOf(const ApiEnvelope& request) {
    for (const char* read : {"status", "get", "list", "search"}) {
        if (AsciiEqualsIgnoreCase(request.cmd, read)) return EngineLane::Read;
    }
    return EngineLane::InOrder;
}

// The watch's round a request asks for as it arrives. A command that looks at its note's file instead asks
// for none; should it need one after all, its sync asks then.
unsigned long long SyncTicketFor(const ApiEnvelope& request) {
    return AnswersFromItsNoteFile(request.cmd) ? 0 : AskNoteSyncRound();
}

// syncTicket: the watch's round asked as the request arrived.
bool HandOverApiRequest(const ApiEnvelope& request, CommandResult& result, EngineApiCommand command,
                        DWORD timeoutMs, unsigned long long syncTicket) {
    // Written by the engine thread at initialisation, read here on the server's thread.
    HWND window = TheEngineState().noticeWindow.load();
    if (!window || !::IsWindow(window)) return NotReady(result);
    std::shared_ptr<ApiCall> call;
    try {
        call = std::make_shared<ApiCall>();
        call->request = request;
        call->result = result;
    } catch (...) {  // no exception crosses the server's handler
        return NotReady(result);
    }
    CountApiRequestHandedOver();
    const EngineHandOverResult handed = HandOverToEngine(
        window,
        [call, command, syncTicket] {
            call->StopWaiting();
            SetRunningRequest(syncTicket);
            if (command) command(call->request, call->result);
            SetRunningRequest(0);
            RunAfterAnswer(&OfferWaitingWindowsATurn);
        },
        timeoutMs, LaneOf(request));
    call->StopWaiting();  // not run in time, or never to run
    if (handed != EngineHandOverResult::Ran) return TimedOut(result);
    result = std::move(call->result);
    return true;
}

}  // namespace

bool SendApiRequestToEngine(const ApiEnvelope& request, CommandResult& result, EngineApiCommand command,
                            DWORD timeoutMs) {
    return HandOverApiRequest(request, result, command, timeoutMs, SyncTicketFor(request));
}

void SetEngineApiCommand(EngineApiCommand command) {
    g_apiCommand.store(command);
}

void SetEngineApiReader(EngineApiReader reader) {
    g_apiReader.store(reader);
}

bool HandleApiRequest(const ApiEnvelope& request, CommandResult& result, void*) {
    const EngineApiCommand command = g_apiCommand.load();
    if (!command) return NotReady(result);
    // Asked before anything else: the round takes every change made before the request arrived.
    const unsigned long long syncTicket = SyncTicketFor(request);
    const ULONGLONG arrived = ::GetTickCount64();
    const EngineApiReader reader = g_apiReader.load();
    if (reader && LaneOf(request) == EngineLane::Read && reader(request, syncTicket, result)) return true;
    // A read the reader gave back has spent part of the request's bound already: the whole stays within
    // it, below what the server waits for its threads as it stops.
    const ULONGLONG spent = std::min<ULONGLONG>(::GetTickCount64() - arrived, kEngineApiTimeoutMs);
    return HandOverApiRequest(request, result, command, static_cast<DWORD>(kEngineApiTimeoutMs - spent),
                              syncTicket);
}

}  // namespace dj
