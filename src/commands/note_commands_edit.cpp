// create and update.
#include "commands/note_arguments.h"
#include "commands/note_command_parts.h"
#include "commands/note_json.h"
#include "commands/note_lookup.h"
#include "engine/engine_state.h"
#include "engine/new_note.h"
#include "notes/local_time_stamp.h"
#include "notewindow/note_window.h"

namespace dj {

namespace {
void AddNoteFolder(const NoteRecord& note) {
    if (!note.folder.empty()) TheEngineState().folders.AddFolder(note.folder);
}
}  // namespace

void RunCreateCommand(const ApiEnvelope& request, CommandResult& result) {
    NoteRecord note = MakeNewNoteRecord();
    if (!request.args.Has("body") && !request.args.Has("text")) note.body = kNewNoteBody;
    ApplyNoteArguments(request.args, note);
    if (note.body.empty()) note.body = kNewNoteBody;
    if (!CommandStore().SaveNote(note)) {
        FailCommand(result, "save_failed", "failed to save note");
        return;
    }
    AddNoteFolder(note);
    NoteWindow* window = OpenNoteWindow(&CommandStore(), note);
    // The window saves once more with its own text and rectangle.
    if (window) SaveNoteWindow(*window);
    PushChangedEvent();

    JsonWriter writer;
    writer.BeginObject();
    writer.KeyString("id", note.id);
    writer.Key("note");
    WriteNoteJson(writer, note);
    writer.KeyBool("opened", window != nullptr);
    writer.EndObject();
    result.data = writer.text;
}

void RunUpdateCommand(const ApiEnvelope& request, CommandResult& result) {
    NoteRecord note;
    bool inTrash = false;
    if (!FindNoteById(request.args.GetString("id", ""), note, inTrash) || inTrash) {
        FailCommand(result, "not_found", "active note not found");
        return;
    }
    ApplyNoteArguments(request.args, note);
    note.modified = LocalTimeStamp();
    if (!CommandStore().SaveNote(note)) {
        FailCommand(result, "save_failed", "failed to save note");
        return;
    }
    AddNoteFolder(note);
    // The record is saved already; the window only takes it over. Setting its text counts as typing for the
    // autosave, which would write the same record a second time: nothing is left to save.
    if (NoteWindow* window = FindNoteWindow(note.id)) {
        ApplyNoteRecord(*window, note, false);
        ::KillTimer(window->window, kNoteSaveTimerId);
    }
    PushChangedEvent();

    JsonWriter writer;
    writer.BeginObject();
    writer.KeyString("id", note.id);
    writer.Key("note");
    WriteNoteJson(writer, note);
    writer.EndObject();
    result.data = writer.text;
}

}  // namespace dj
