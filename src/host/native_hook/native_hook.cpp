#include "host/native_hook/native_hook.h"

#include <new>
#include <string>

#include "commands/note_commands.h"
#include "commands/ui_router.h"
#include "engine/engine_api_request.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "host/native_hook/native_hook_text.h"
#include "platform/command_line_split.h"
#include "platform/text_convert.h"

namespace dj {

namespace {
struct HookAnswer {
    std::wstring text;
    int exitCode = 2;
};

// The command's request travels inside the task and its answer stays in the task's own memory: a command
// that outlives the wait still runs later on the engine thread and touches nothing of this call.
HookAnswer RunOnEngine(ApiEnvelope request) {
    // The engine's local API answers with the note command set, handed down from here.
    SetEngineApiCommand(&RunNoteCommand);
    SetEngineApiReader(&AnswerNoteReadAside);
    if (!EnsureEngineThread()) return {std::wstring(kHookEngineStartFailed), 2};
    auto answer = RunOnEngineThreadForAnswer<HookAnswer>(
        [request = std::move(request)](HookAnswer& out) {
            // This runs inside the engine window's message: nothing may leave it as an exception. Without
            // memory for the answer the text stays empty, which the hook turns into a failure.
            try {
                RouteUiCommand(request, out.text, out.exitCode);
            } catch (const std::bad_alloc&) {
                out.text.clear();
                out.exitCode = 2;
            }
        },
        kHookCommandTimeoutMs);
    if (!answer) return {std::wstring(kHookEngineNoAnswer), 2};
    return std::move(*answer);
}

// The runner calls the hook through a plain function pointer on its own thread: an allocation that fails
// here is answered, never thrown at the caller.
HookAnswer AnswerCommand(const wchar_t* args) {
    try {
        ApiEnvelope request;
        HookAnswer answer = BuildHookRequest(args, request)
                                ? RunOnEngine(std::move(request))
                                : HookAnswer{std::wstring(kHookMissingCommand), 2};
        // An empty text is no JSON at all: the page gets the shortest failure it can read instead.
        if (answer.text.empty()) return {std::wstring(kHookBareFailure), 2};
        return answer;
    } catch (const std::bad_alloc&) {
        return {std::wstring(), 2};
    }
}
}  // namespace

bool BuildHookRequest(const wchar_t* args, ApiEnvelope& request) {
    request = {};
    const auto tokens = SplitCommandLine(args);
    HookCommand command;
    if (!tokens || !ReadHookCommand(*tokens, command)) return false;
    request.cmd = WideToUtf8(command.name);
    for (const HookOption& option : command.options)
        request.args.SetString(WideToUtf8(option.key), WideToUtf8(option.value));
    return true;
}

int NativeHook(const wchar_t* args, wchar_t* out, int capacity) {
    const HookAnswer answer = AnswerCommand(args);
    if (answer.text.empty()) return CopyHookAnswer(kHookBareFailure, 2, out, capacity);
    return CopyHookAnswer(answer.text, answer.exitCode, out, capacity);
}

int NativeHookWhole(const wchar_t* args, void (*sink)(void* sinkContext, const wchar_t* text, size_t length),
                    void* sinkContext) {
    const HookAnswer answer = AnswerCommand(args);
    const std::wstring_view text = answer.text.empty() ? kHookBareFailure : std::wstring_view(answer.text);
    if (sink) sink(sinkContext, text.data(), text.size());
    return answer.text.empty() ? 2 : answer.exitCode;
}

}  // namespace dj
