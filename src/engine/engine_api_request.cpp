#include "engine/engine_api_request.h"

#include <new>

#include "engine/engine_messages.h"
#include "engine/engine_state.h"

namespace dj {
namespace {

void Release(EngineApiCall* call) {
    if (call && call->references.fetch_sub(1) == 1) delete call;
}

void Fail(CommandResult& result, const char* code, const char* message) {
    result = CommandResult{};
    result.ok = false;
    result.code = code;
    result.message = message;
}

// Written by the engine thread at initialisation, read here on the server's thread.
HWND NoticeWindow() { return TheEngineState().noticeWindow.load(); }

}  // namespace

void RunEngineApiCall(LPARAM lParam) {
    auto* call = reinterpret_cast<EngineApiCall*>(lParam);
    if (!call) return;
    if (call->command) call->command(call->request, call->result);
    Release(call);
}

bool SendApiRequestToEngine(const ApiEnvelope& request, CommandResult& result, EngineApiCommand command,
                            DWORD timeoutMs) {
    HWND window = NoticeWindow();
    if (!window || !::IsWindow(window)) {
        Fail(result, "not_ready", "GUI thread is not available");
        return false;
    }
    EngineApiCall* call = new (std::nothrow) EngineApiCall;
    if (!call) {
        Fail(result, "not_ready", "GUI thread is not available");
        return false;
    }
    try {
        call->request = request;
        call->result = result;
    } catch (...) {  // no exception crosses the server's handler
        Release(call);
        Fail(result, "not_ready", "GUI thread is not available");
        return false;
    }
    call->command = command;
    call->references.fetch_add(1);  // the engine's
    DWORD_PTR ignored = 0;
    const LRESULT sent = ::SendMessageTimeoutW(window, WM_ENGINE_API_REQUEST, 0, reinterpret_cast<LPARAM>(call),
                                               SMTO_BLOCK | SMTO_ABORTIFHUNG, timeoutMs, &ignored);
    if (sent) {
        result = std::move(call->result);
        Release(call);
        return true;
    }
    // A window that vanished never received the call, so its reference is ours to drop. After a time-out
    // the engine may still run it and drops its reference itself.
    if (::GetLastError() == ERROR_INVALID_WINDOW_HANDLE) Release(call);
    Release(call);
    Fail(result, "ui_timeout", "GUI thread did not answer the API request");
    return false;
}

}  // namespace dj
