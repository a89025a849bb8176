#pragma once
// A manager page command line ("--ui update --id … --body …") as the request the router takes.
#include "api/api_envelope.h"

namespace dj {

// Splits args with CommandLineToArgvW and fills request: empty request id, the command name and every
// option as a string member (a repeated option, in any letter case, keeps its last value). False when the
// line holds fewer than two tokens (or cannot be split): there is no command.
bool BuildHookRequest(const wchar_t* args, ApiEnvelope& request);

}  // namespace dj
