#include "host/native_hook.h"

#include <string>

#include "commands/ui_router.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "host/native_hook_output.h"
#include "host/native_hook_request.h"

namespace dj {

namespace {
struct HookAnswer {
    std::wstring text;
    int exitCode = 2;
};

// The command's request travels inside the task and its answer stays in the task's own memory: a command
// that outlives the wait still runs later on the engine thread and touches nothing of this call.
HookAnswer RunOnEngine(ApiEnvelope request) {
    if (!EnsureEngineThread()) return {std::wstring(kHookEngineStartFailed), 2};
    auto answer = RunOnEngineThreadForAnswer<HookAnswer>(
        [request = std::move(request)](HookAnswer& out) { RouteUiCommand(request, out.text, out.exitCode); },
        kHookCommandTimeoutMs);
    if (!answer) return {std::wstring(kHookEngineNoAnswer), 2};
    return std::move(*answer);
}
}  // namespace

int NativeHook(const wchar_t* args, wchar_t* out, int capacity) {
    ApiEnvelope request;
    const HookAnswer answer = BuildHookRequest(args, request) ? RunOnEngine(std::move(request))
                                                              : HookAnswer{std::wstring(kHookMissingCommand), 2};
    return CopyHookAnswer(answer.text, answer.exitCode, out, capacity);
}

}  // namespace dj
