#pragma once
// The note command set: every command of the local API and of the manager page that works on notes.
#include "api/api_envelope.h"

namespace dj {

// Runs one command on the engine thread and fills result (ok, or a code and message; data a JSON object).
void RunNoteCommand(const ApiEnvelope& request, CommandResult& result);

// On the API server's thread: answers a read (status, get) from the notes the engine last
// published, when they hold every change made before the request arrived (syncTicket: the folder watch's
// round it asked for then). False, with result untouched, when the read must go to the engine thread.
bool AnswerNoteReadAside(const ApiEnvelope& request, unsigned long long syncTicket, CommandResult& result);

}  // namespace dj
