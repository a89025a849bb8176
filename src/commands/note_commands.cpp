#include "commands/note_commands.h"

#include <optional>

#include "commands/note_command_parts.h"
#include "commands/note_lookup.h"
#include "commands/note_read_answers.h"
#include "commands/ui_state_json.h"
#include "engine/engine_host_link.h"
#include "engine/engine_messages.h"
#include "engine/engine_state.h"
#include "engine/note_sync.h"
#include "engine/show_notes.h"
#include "platform/ascii_case.h"

namespace dj {

namespace {
using CommandRunner = void (*)(const ApiEnvelope&, CommandResult&);

struct CommandEntry {
    const char* name;
    CommandRunner run;
};

// Every command that needs the note store, with its aliases.
constexpr CommandEntry kStoreCommands[] = {
    {"list", RunListCommand},     {"search", RunListCommand},           {"get", RunGetCommand},
    {"create", RunCreateCommand}, {"update", RunUpdateCommand},         {"delete", RunDeleteCommand},
    {"remove", RunDeleteCommand}, {"restore", RunRestoreCommand},       {"open", RunOpenCommand},
    {"show", RunShowCommand},     {"emptyTrash", RunEmptyTrashCommand}, {"empty_trash", RunEmptyTrashCommand},
};
}  // namespace

void FailCommand(CommandResult& result, std::string_view code, std::string_view message) {
    result.ok = false;
    result.code = std::string(code);
    result.message = std::string(message);
    result.data.clear();
}

bool FindRequestedNote(const ApiEnvelope& request, NoteRecord& note, bool& inTrash, CommandResult& result) {
    if (FindNoteById(request.args.GetString("id", ""), note, inTrash)) return true;
    FailCommand(result, "not_found", "note not found");
    return false;
}

NoteStore& CommandStore() {
    return *TheEngineState().store;
}

void PushChangedEvent() {
    PushEngineEvent(kEngineChangedEvent);
}

void RunStatusCommand(const ApiEnvelope&, CommandResult& result) {
    int64_t notes = 0, trash = 0;
    if (const NoteIndex* index = CommandNoteIndex()) {
        notes = static_cast<int64_t>(index->ListedCount(NoteFolder::Notes));
        trash = static_cast<int64_t>(index->ListedCount(NoteFolder::Trash));
    } else if (const NoteStore* store = TheEngineState().store.get()) {
        std::vector<NoteRecord> list;
        store->ListNotes(list);
        notes = static_cast<int64_t>(list.size());
        store->ListTrash(list);
        trash = static_cast<int64_t>(list.size());
    }
    WriteStatusAnswer(notes, trash, ManagerWindowVisible(), result);
}

void WriteStatusAnswer(int64_t notes, int64_t trash, bool managerVisible, CommandResult& result) {
    JsonWriter writer;
    writer.BeginObject();
    writer.KeyString("app", kAppName);
    writer.KeyString("version", kAppVersion);
    writer.KeyInt("noteCount", notes);
    writer.KeyInt("trashCount", trash);
    writer.KeyBool("managerVisible", managerVisible);
    writer.KeyBool("apiReady", true);
    writer.EndObject();
    result.data = writer.text;
}

void RunShowCommand(const ApiEnvelope&, CommandResult& result) {
    ShowManager();
    JsonWriter writer;
    writer.BeginObject();
    writer.KeyBool("managerVisible", ManagerWindowVisible());
    writer.EndObject();
    result.data = writer.text;
}

void RunNoteCommand(const ApiEnvelope& request, CommandResult& result) {
    // Every change made on disk before this command is in its answer. An update reads and answers one note:
    // when the index holds that note's file as it is, nothing else on disk has a part in the answer, and the
    // round through the watch (a file renamed and its report awaited) is spared.
    std::optional<NoteFileVouch> vouch;
    if (AnswersFromItsNoteFile(request.cmd)) vouch.emplace(request.args.GetString("id", ""));
    if (!vouch || !vouch->Holds()) SyncNotesNow();
    if (AsciiEqualsIgnoreCase(request.cmd, "status")) {
        RunStatusCommand(request, result);
        return;
    }
    if (!TheEngineState().store) {
        FailCommand(result, "not_ready", "note store is not ready");
        return;
    }
    for (const CommandEntry& entry : kStoreCommands) {
        if (AsciiEqualsIgnoreCase(request.cmd, entry.name)) {
            entry.run(request, result);
            return;
        }
    }
    FailCommand(result, "bad_command", "unknown command: " + request.cmd);
}

}  // namespace dj
