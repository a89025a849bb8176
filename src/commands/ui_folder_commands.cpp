#include "commands/ui_folder_commands.h"

#include <string>
#include <vector>

#include "commands/note_command_parts.h"
#include "commands/ui_router.h"
#include "engine/engine_state.h"
#include "notes/text_rules.h"

namespace dj {

namespace {
constexpr char kDuplicateMessage[] = "文件夹已存在或名称为空";

bool RefuseUnusableName(const std::string& name, CommandResult& result) {
    if (name.empty() || IsUsableFolderName(name)) return false;
    FailCommand(result, "bad_arguments", "文件夹名称不能包含控制字符");
    return true;
}

// Moves every active note of the folder from into the folder to, through the update command, so that open
// note windows, the change event and the save rules are those of any other edit. Stops at the first note
// that cannot be saved and answers its failure.
bool MoveFolderNotes(const std::string& from, const std::string& to, CommandResult& result) {
    std::vector<NoteRecord> notes;
    CommandStore().ListNotes(notes);
    for (const NoteRecord& note : notes) {
        if (note.folder != from) continue;
        ApiEnvelope update;
        update.cmd = "update";
        update.args.SetString("id", note.id);
        update.args.SetString("folder", to);
        CommandResult moved;
        RunUpdateCommand(update, moved);
        if (!moved.ok) {
            result = moved;
            return false;
        }
    }
    return true;
}
}  // namespace

void AddFolderFromPage(const ApiEnvelope& request, CommandResult& result) {
    const std::string name = request.args.GetString("name", "");
    if (RefuseUnusableName(name, result)) return;
    if (!TheEngineState().folders.AddFolder(name)) {
        FailCommand(result, "duplicate", kDuplicateMessage);
        return;
    }
    result.data = BuildUiState();
}

void RenameFolderFromPage(const ApiEnvelope& request, CommandResult& result) {
    const std::string from = request.args.GetString("name", "");
    const std::string to = request.args.GetString("to", "");
    if (RefuseUnusableName(to, result)) return;
    FolderList& folders = TheEngineState().folders;
    // The list first: the notes' update then finds the new name listed and appends nothing at the end.
    if (!folders.RenameFolder(from, to)) {
        bool listed = false;
        for (const std::string& name : folders.Folders()) listed = listed || name == from;
        if (!listed)
            FailCommand(result, "not_found", "文件夹不存在");
        else
            FailCommand(result, "duplicate", kDuplicateMessage);
        return;
    }
    if (!MoveFolderNotes(from, to, result)) return;
    result.data = BuildUiState();
}

void DeleteFolderFromPage(const ApiEnvelope& request, CommandResult& result) {
    const std::string name = request.args.GetString("name", "");
    if (!TheEngineState().folders.RemoveFolder(name)) {
        FailCommand(result, "not_found", "文件夹不存在");
        return;
    }
    if (!MoveFolderNotes(name, "", result)) return;
    result.data = BuildUiState();
}

}  // namespace dj
