#pragma once
// The single commands behind RunNoteCommand, and what they share. Engine thread, with a note store.
#include <string>
#include <string_view>

#include "api/api_envelope.h"
#include "api/json_writer.h"
#include "notes/note_store.h"

namespace dj {

// ok false with code and message, and no data.
void FailCommand(CommandResult& result, std::string_view code, std::string_view message);
// The note the request's "id" names, active or in the trash (FindNoteById); otherwise result fails with
// "not_found", "note not found".
bool FindRequestedNote(const ApiEnvelope& request, NoteRecord& note, bool& inTrash, CommandResult& result);
// The store of an initialised engine (the dispatcher checks it exists before any of the commands below).
NoteStore& CommandStore();
// Tells the manager page that notes changed.
void PushChangedEvent();

void RunStatusCommand(const ApiEnvelope& request, CommandResult& result);
void RunShowCommand(const ApiEnvelope& request, CommandResult& result);
void RunListCommand(const ApiEnvelope& request, CommandResult& result);
void RunGetCommand(const ApiEnvelope& request, CommandResult& result);
void RunCreateCommand(const ApiEnvelope& request, CommandResult& result);
void RunUpdateCommand(const ApiEnvelope& request, CommandResult& result);
void RunDeleteCommand(const ApiEnvelope& request, CommandResult& result);
void RunRestoreCommand(const ApiEnvelope& request, CommandResult& result);
void RunOpenCommand(const ApiEnvelope& request, CommandResult& result);
void RunEmptyTrashCommand(const ApiEnvelope& request, CommandResult& result);

}  // namespace dj
