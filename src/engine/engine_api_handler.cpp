// The API server's handler, bound to the note command set. Kept apart from the transport so that a
// program or test that never serves the API does not need the command set.
#include "commands/note_commands.h"
#include "engine/engine_api_request.h"

namespace dj {

bool HandleApiRequest(const ApiEnvelope& request, CommandResult& result, void*) {
    return SendApiRequestToEngine(request, result, &RunNoteCommand, kEngineApiTimeoutMs);
}

}  // namespace dj
