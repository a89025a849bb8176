#include "engine/engine_api_request.h"

#include <atomic>
#include <new>

#include "engine/engine_handoff.h"
#include "engine/engine_messages.h"
#include "engine/engine_state.h"

namespace dj {
namespace {

std::atomic<EngineApiCommand> g_apiCommand{nullptr};

void Release(EngineApiCall* call) {
    if (call && call->references.fetch_sub(1) == 1) delete call;
}

// A call the engine will never run: the sender learns it now instead of at its time-out.
void DropCallRecord(void* record) {
    auto* call = static_cast<EngineApiCall*>(record);
    ::SetEvent(call->done.Get());
    Release(call);
}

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

}  // namespace

void RunEngineApiCall(LPARAM lParam) {
    auto* call = reinterpret_cast<EngineApiCall*>(lParam);
    if (!call || !TakeEngineHandOff(call)) return;
    if (call->command) call->command(call->request, call->result);
    call->ran.store(true);
    ::SetEvent(call->done.Get());
    Release(call);
}

bool SendApiRequestToEngine(const ApiEnvelope& request, CommandResult& result, EngineApiCommand command,
                            DWORD timeoutMs) {
    // Written by the engine thread at initialisation, read here on the server's thread.
    HWND window = TheEngineState().noticeWindow.load();
    if (!window || !::IsWindow(window)) return NotReady(result);
    EngineApiCall* call = new (std::nothrow) EngineApiCall;
    if (!call) return NotReady(result);
    try {
        call->request = request;
        call->result = result;
    } catch (...) {  // no exception crosses the server's handler
        Release(call);
        return NotReady(result);
    }
    call->command = command;
    call->done.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!call->done) {
        Release(call);
        return NotReady(result);
    }
    call->references.fetch_add(1);  // the engine's
    if (!PostEngineHandOff(window, WM_ENGINE_API_REQUEST, call, &DropCallRecord)) {
        Release(call);
        Release(call);
        return TimedOut(result);
    }
    const bool answered =
        ::WaitForSingleObject(call->done.Get(), timeoutMs) == WAIT_OBJECT_0 && call->ran.load();
    if (answered) result = std::move(call->result);
    Release(call);
    return answered ? true : TimedOut(result);
}

void SetEngineApiCommand(EngineApiCommand command) {
    g_apiCommand.store(command);
}

bool HandleApiRequest(const ApiEnvelope& request, CommandResult& result, void*) {
    const EngineApiCommand command = g_apiCommand.load();
    if (!command) return NotReady(result);
    return SendApiRequestToEngine(request, result, command, kEngineApiTimeoutMs);
}

}  // namespace dj
