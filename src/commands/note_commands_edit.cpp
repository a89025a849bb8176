// create and update.
#include <algorithm>

#include "commands/note_argument_checks.h"
#include "commands/note_arguments.h"
#include "commands/note_command_parts.h"
#include "commands/note_json.h"
#include "commands/note_lookup.h"
#include "engine/api_request_traffic.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/new_note.h"
#include "engine/note_sync.h"
#include "notes/local_time_stamp.h"
#include "notes/note_format.h"
#include "notewindow/monitor_work_areas.h"
#include "notewindow/note_window.h"

namespace dj {

namespace {
void AddNoteFolder(const NoteRecord& note) {
    if (!note.folder.empty()) TheEngineState().folders.AddFolder(note.folder);
}

// Asked at each command: monitors come and go while the program runs.
NoteSizeBounds CurrentSizeBounds() {
    NoteSizeBounds bounds;
    for (const NoteRect& area : MonitorWorkAreas()) {
        bounds.maxWidth = std::max<int64_t>(bounds.maxWidth, int64_t{area.right} - area.left);
        bounds.maxHeight = std::max<int64_t>(bounds.maxHeight, int64_t{area.bottom} - area.top);
    }
    return bounds;
}

bool ArgumentsUsable(const ApiEnvelope& request, const NoteRecord* current, CommandResult& result) {
    std::string message;
    // Only a size is held to the monitors, and asking for them costs calls to the Wine server and X on
    // every create and update.
    const bool sized = request.args.Has("w") || request.args.Has("h");
    if (CheckNoteArguments(request.args, sized ? CurrentSizeBounds() : NoteSizeBounds{}, current, message))
        return true;
    FailCommand(result, "bad_arguments", message);
    return false;
}

// Saves for an API caller: what is answered is what happened. A note too large to be read back is refused,
// and a save that failed leaves nothing behind that a later start would still apply.
bool SaveForCaller(const NoteRecord& note, CommandResult& result) {
    if (SerializeNote(note).size() > kMaxNoteFileBytes) {
        FailCommand(result, "too_large", "note would exceed the 8 MiB file limit");
        return false;
    }
    if (CommandStore().SaveNote(note)) return true;
    CommandStore().DiscardPendingSave(note.id);
    FailCommand(result, "save_failed", "failed to save note");
    return false;
}

// A window takes 10-20 ms to open; with other requests waiting it opens once they have gone, so that a
// stream of creates is answered at the pace of the saves. Alone, the note is answered with its window open.
bool OpenCreatedNoteWindow(const NoteRecord& note) {
    if (EngineApiRequestsWaiting() > 0) {
        OpenNoteWindowSoon(note.id);
        return true;
    }
    NoteWindow* window = OpenNoteWindow(&CommandStore(), note);
    // The window saves once more with its own text and rectangle.
    if (window) SaveNoteWindow(*window);
    return window != nullptr;
}

// {"id":…,"note":{…}}, and for a new note whether its window opened.
std::string SavedNoteAnswer(const NoteRecord& note, const bool* opened = nullptr) {
    JsonWriter writer;
    writer.BeginObject();
    writer.KeyString("id", note.id);
    writer.Key("note");
    WriteNoteJson(writer, note);
    if (opened) writer.KeyBool("opened", *opened);
    writer.EndObject();
    return writer.text;
}
}  // namespace

void RunCreateCommand(const ApiEnvelope& request, CommandResult& result) {
    if (!ArgumentsUsable(request, nullptr, result)) return;
    NoteRecord note = MakeNewNoteRecord();
    if (!request.args.Has("body") && !request.args.Has("text")) note.body = kNewNoteBody;
    ApplyNoteArguments(request.args, note);
    if (note.body.empty()) note.body = kNewNoteBody;
    if (!SaveForCaller(note, result)) return;
    AddNoteFolder(note);
    const bool opened = OpenCreatedNoteWindow(note);
    PushChangedEvent();
    result.data = SavedNoteAnswer(note, &opened);
}

void RunUpdateCommand(const ApiEnvelope& request, CommandResult& result) {
    NoteRecord note;
    bool inTrash = false;
    if (!FindNoteById(request.args.GetString("id", ""), note, inTrash) || inTrash) {
        FailCommand(result, "not_found", "active note not found");
        return;
    }
    if (!ArgumentsUsable(request, &note, result)) return;
    NoteWindow* window = FindNoteWindow(note.id);
    // What the user has typed and the pause has not saved yet is the note's text, unless the request sets
    // the text itself.
    if (window && !request.args.Has("body") && !request.args.Has("text"))
        note.body = CurrentNoteText(*window);
    ApplyNoteArguments(request.args, note);
    note.modified = LocalTimeStamp();
    if (!SaveForCaller(note, result)) return;
    AddNoteFolder(note);
    PushChangedEvent();
    result.data = SavedNoteAnswer(note);
    // The record is saved already; the window takes it over, its place and size too, so that its next save
    // writes what this answer says. A new text costs the edit control milliseconds, which the caller need
    // not wait for: nothing else runs on this thread before the window has it.
    if (window) {
        RunAfterAnswer([note = std::move(note)] {
            if (NoteWindow* shown = FindNoteWindow(note.id)) {
                ApplyNoteRecord(*shown, note, false);
                ApplyNotePlace(*shown);
            }
        });
    }
}

}  // namespace dj
