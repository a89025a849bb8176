#include "commands/ui_router.h"

#include <vector>

#include "commands/note_commands.h"
#include "commands/ui_answer_text.h"
#include "commands/ui_folder_commands.h"
#include "commands/ui_state_json.h"
#include "engine/engine_ready.h"
#include "engine/engine_state.h"
#include "engine/note_sync.h"
#include "engine/show_notes.h"
#include "platform/ascii_case.h"
#include "platform/text_convert.h"

namespace dj {

namespace {
// The page asks for its state under four names: init once at start, state to refresh, and the others
// after folder and change events.
bool IsStateCommand(const std::string& cmd) {
    for (const char* name : {"state", "init", "folders", "changed"}) {
        if (AsciiEqualsIgnoreCase(cmd, name)) return true;
    }
    return false;
}

using FolderCommand = void (*)(const ApiEnvelope&, CommandResult&);

struct FolderCommandEntry {
    const char* name;
    FolderCommand run;
};

constexpr FolderCommandEntry kFolderCommands[] = {
    {"folders-add", AddFolderFromPage},
    {"folders-rename", RenameFolderFromPage},
    {"folders-delete", DeleteFolderFromPage},
};

FolderCommand FolderCommandNamed(const std::string& cmd) {
    for (const FolderCommandEntry& entry : kFolderCommands) {
        if (AsciiEqualsIgnoreCase(cmd, entry.name)) return entry.run;
    }
    return nullptr;
}
}  // namespace

std::string BuildUiState() {
    const EngineState& state = TheEngineState();
    std::vector<NoteRecord> notes, trash;
    UiStateInput input;
    SyncNotesNow();
    if (const NoteIndex* index = CommandNoteIndex()) {
        notes = index->Listed(NoteFolder::Notes);
        trash = index->Listed(NoteFolder::Trash);
        input.notes = &notes;
        input.trash = &trash;
    } else if (state.store) {
        state.store->ListNotes(notes);
        state.store->ListTrash(trash);
        input.notes = &notes;
        input.trash = &trash;
    }
    input.managerVisible = ManagerWindowVisible();
    input.hotkeyNew = state.hotkeyNew;
    input.hotkeyManager = state.hotkeyManager;
    input.hotkeyPaste = state.hotkeyPaste;
    input.folders = &state.folders.Folders();
    return WriteUiStateJson(input);
}

std::wstring WriteUiAnswer(const CommandResult& result) {
    return Utf8ToWide(WriteUiAnswerUtf8(result));
}

void RouteUiCommand(const ApiEnvelope& request, std::wstring& answer, int& exitCode) {
    CommandResult result;
    if (!EnsureEngineReady()) {
        result.ok = false;
        result.code = "not_ready";
        result.message = "便笺数据目录初始化失败";
    } else if (IsStateCommand(request.cmd)) {
        result.data = BuildUiState();
    } else if (AsciiEqualsIgnoreCase(request.cmd, "showall")) {
        ShowAllNotes();
        result.data = BuildUiState();
    } else if (const FolderCommand folderCommand = FolderCommandNamed(request.cmd)) {
        folderCommand(request, result);
    } else {
        RunNoteCommand(request, result);
    }
    answer = WriteUiAnswer(result);
    exitCode = result.ok ? 0 : 2;
}

}  // namespace dj
