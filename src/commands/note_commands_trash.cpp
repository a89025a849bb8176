// delete (remove), restore, open and emptyTrash.
#include <windows.h>

#include "commands/note_command_parts.h"
#include "commands/note_lookup.h"
#include "notewindow/note_window.h"

namespace dj {

namespace {
bool DeleteForGood(const NoteRecord& note, bool inTrash) {
    NoteStore& store = CommandStore();
    if (NoteWindow* window = FindNoteWindow(note.id)) {
        // No save on the way: not even the one an edit holding the focus asks for as the window goes.
        window->store = nullptr;
        ::DestroyWindow(window->window);
    }
    if (inTrash) return store.DeleteFromTrash(note.id);
    return store.MoveToTrash(note.id) && store.DeleteFromTrash(note.id);
}

bool MoveNoteToTrash(const NoteRecord& note, bool inTrash) {
    NoteStore& store = CommandStore();
    // Deleting a note that already lies in the trash is always final.
    if (inTrash) return store.DeleteFromTrash(note.id);
    if (NoteWindow* window = FindNoteWindow(note.id)) {
        // The window saves its text first; a failed move keeps it open and fails the command.
        return TrashNoteWindow(*window);
    }
    return store.MoveToTrash(note.id);
}

// A note has at most one window: a restored note that has one (its id was active as well, and the
// restore replaced that file) shows the restored record there.
NoteWindow* ShowRestoredNote(const NoteRecord& note) {
    if (NoteWindow* window = FindNoteWindow(note.id)) {
        ApplyNoteRecord(*window, note, false);
        BringNoteToFront(*window);
        return window;
    }
    return OpenNoteWindow(&CommandStore(), note);
}
}  // namespace

void RunDeleteCommand(const ApiEnvelope& request, CommandResult& result) {
    NoteRecord note;
    bool inTrash = false;
    if (!FindRequestedNote(request, note, inTrash, result)) return;
    const bool permanent = request.args.GetBool("permanent", request.args.GetBool("forever", false));
    const bool done = permanent ? DeleteForGood(note, inTrash) : MoveNoteToTrash(note, inTrash);
    PushChangedEvent();
    if (!done) {
        FailCommand(result, "delete_failed", "failed to delete note");
        return;
    }
    JsonWriter writer;
    writer.BeginObject();
    writer.KeyString("id", note.id);
    writer.KeyBool("permanent", permanent);
    writer.EndObject();
    result.data = writer.text;
}

void RunRestoreCommand(const ApiEnvelope& request, CommandResult& result) {
    const std::string id = request.args.GetString("id", "");
    if (!CommandStore().RestoreFromTrash(id)) {
        FailCommand(result, "not_found", "note not found in trash");
        return;
    }
    // The note that came back is the one in the restored file, whatever id it carries inside.
    NoteRecord note;
    NoteWindow* window = ReadRestoredNote(id, note) ? ShowRestoredNote(note) : nullptr;
    PushChangedEvent();
    JsonWriter writer;
    writer.BeginObject();
    writer.KeyString("id", id);
    writer.KeyBool("opened", window != nullptr);
    writer.EndObject();
    result.data = writer.text;
}

void RunOpenCommand(const ApiEnvelope& request, CommandResult& result) {
    const std::string id = request.args.GetString("id", "");
    NoteRecord note;
    bool inTrash = false;
    if (!FindNoteById(id, note, inTrash)) {
        FailCommand(result, "not_found", "note not found");
        return;
    }
    if (inTrash && !CommandStore().RestoreFromTrash(id)) {
        FailCommand(result, "restore_failed", "failed to restore note");
        return;
    }
    NoteWindow* window = FindNoteWindow(note.id);
    if (!window) window = OpenNoteWindow(&CommandStore(), note);
    if (window) BringNoteToFront(*window);
    PushChangedEvent();
    JsonWriter writer;
    writer.BeginObject();
    writer.KeyString("id", note.id);
    writer.KeyBool("opened", window != nullptr);
    writer.KeyBool("restored", inTrash);
    writer.EndObject();
    result.data = writer.text;
}

void RunEmptyTrashCommand(const ApiEnvelope&, CommandResult& result) {
    const int deleted = CommandStore().EmptyTrash();
    PushChangedEvent();
    JsonWriter writer;
    writer.BeginObject();
    writer.KeyInt("deleted", deleted);
    writer.EndObject();
    result.data = writer.text;
}

}  // namespace dj
