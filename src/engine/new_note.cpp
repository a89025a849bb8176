#include "engine/new_note.h"

#include <functional>
#include <string>
#include <string_view>

#include "engine/engine_state.h"
#include "engine/note_sync.h"
#include "notes/local_time_stamp.h"
#include "notes/note_store.h"
#include "notewindow/note_window.h"
#include "platform/text_convert.h"

namespace dj {

namespace {
// The index knows every note file of both folders once the command has synced; without one the store looks.
std::function<bool(std::string_view)> NoteFileKnownToTheIndex() {
    const NoteIndex* index = CommandNoteIndex();
    if (!index) return nullptr;
    return [index](std::string_view id) {
        const std::wstring name = std::wstring(id.begin(), id.end()) + L".note";
        return index->HoldsName(NoteFolder::Notes, name) || index->HoldsName(NoteFolder::Trash, name);
    };
}
}  // namespace

NoteRecord MakeNewNoteRecord() {
    NoteRecord record;
    const NoteStore* store = TheEngineState().store.get();
    record.id = store ? store->NewUnusedNoteId(NoteFileKnownToTheIndex()) : NoteStore::NewNoteId();
    record.color = kDefaultNoteColor;
    record.alpha = kNewNoteAlpha;
    record.top = true;
    record.w = kNewNoteWidth;
    record.h = kNewNoteHeight;
    const int k = static_cast<int>((static_cast<size_t>(CountNoteWindows()) + NoteWindowsWaitingToOpen()) %
                                   static_cast<size_t>(kCascadeLength));
    record.x = kCascadeLeft + kCascadeStep * k;
    record.y = kCascadeTop + kCascadeStep * k;
    record.created = LocalTimeStamp();
    record.modified = record.created;
    return record;
}

NoteWindow* NewNote(bool welcome, const wchar_t* text, std::string_view folder) {
    EngineState& state = TheEngineState();
    if (!state.store) return nullptr;
    NoteRecord record = MakeNewNoteRecord();
    record.folder = std::string(folder);
    if (welcome) {
        record.body = kWelcomeText;
    } else if (text && *text) {
        record.body = WideToUtf8(text);  // a text that does not convert leaves the body empty
    } else {
        record.body = kDefaultNewNoteBody;
    }
    NoteWindow* note = OpenNoteWindow(state.store.get(), record);
    // The window's first save is what puts the note into the store.
    if (note) SaveNoteWindow(*note);
    if (!folder.empty()) state.folders.AddFolder(folder);
    return note;
}

NoteWindow* NewNoteToTypeIn(const wchar_t* text) {
    NoteWindow* note = NewNote(false, text, {});
    if (note) GiveNoteTheKeyboard(*note, !(text && *text));
    return note;
}

}  // namespace dj
