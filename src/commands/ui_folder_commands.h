#pragma once
// The manager page's folder commands: add, rename and delete. The registry's folder list and the notes'
// folders change together, so no note is left in a folder the list does not name. Engine thread, with an
// initialised engine; every answer that succeeds carries the UI state.
#include "api/api_envelope.h"

namespace dj {

// folders-add --name N
void AddFolderFromPage(const ApiEnvelope& request, CommandResult& result);
// folders-rename --name N --to M: every active note in N moves to M, and M takes N's place in the list.
void RenameFolderFromPage(const ApiEnvelope& request, CommandResult& result);
// folders-delete --name N: every active note in N moves to no folder, and N leaves the list.
void DeleteFolderFromPage(const ApiEnvelope& request, CommandResult& result);

}  // namespace dj
