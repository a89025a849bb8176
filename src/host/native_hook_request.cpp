#include "host/native_hook_request.h"

#include "host/native_hook_options.h"
#include "platform/command_line_split.h"
#include "platform/text_convert.h"

namespace dj {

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

}  // namespace dj
