#pragma once
// The note command set: every command of the local API and of the manager page that works on notes.
#include "api/api_envelope.h"

namespace dj {

// Runs one command on the engine thread and fills result (ok, or a code and message; data a JSON object).
void RunNoteCommand(const ApiEnvelope& request, CommandResult& result);

}  // namespace dj
