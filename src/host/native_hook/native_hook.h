#pragma once
// The native hook part of the web tool host: the in-process command callback, by which the manager page's
// command lines ("--ui state") run on the engine thread through the UI command router instead of a child
// process, with its texts (native_hook_text.h). It is the one part that reaches the engine: the rest of the
// host meets the engine only through the link they share (engine_host_link.h), which it reaches here.
#include <cstddef>
#include <string_view>

#include "api/api_envelope.h"
#include "engine/engine_host_link.h"
#include "host/native_hook/native_hook_text.h"

namespace dj {

inline constexpr std::wstring_view kHookMissingCommand = L"{\"ok\":false,\"message\":\"缺少命令\"}";
inline constexpr std::wstring_view kHookEngineStartFailed =
    L"{\"ok\":false,\"message\":\"原生引擎启动失败\"}";
inline constexpr std::wstring_view kHookEngineNoAnswer = L"{\"ok\":false,\"message\":\"原生引擎无响应\"}";
inline constexpr unsigned kHookCommandTimeoutMs = 20000;

// args: the command line without a program name (null counts as empty); out: capacity UTF-16 units,
// terminator included. Returns 0 when the answer is ok, 2 otherwise. Blocks its thread while the engine
// starts (first call) and runs the command. Any thread but the engine's.
int NativeHook(const wchar_t* args, wchar_t* out, int capacity);

// The same command, its answer handed whole to the sink (once, before returning) whatever its length: the
// runner's entry, so that a manager with thousands of notes gets its whole state and no command ever has
// to run twice for a larger buffer.
int NativeHookWhole(const wchar_t* args, void (*sink)(void* sinkContext, const wchar_t* text, size_t length),
                    void* sinkContext);

// The request the router takes from a command line ("--ui update --id … --body …"): split with
// CommandLineToArgvW, an empty request id, the command name and every option as a string member (a repeated
// option, in any letter case, keeps its last value). False when the line holds fewer than two tokens (or
// cannot be split): there is no command.
bool BuildHookRequest(const wchar_t* args, ApiEnvelope& request);

}  // namespace dj
