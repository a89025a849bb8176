#include "commands/note_lookup.h"

#include <string>
#include <vector>

#include "commands/note_read_answers.h"
#include "engine/engine_state.h"
#include "engine/note_sync.h"
#include "notes/note_file_io.h"
#include "notes/note_format.h"
#include "notes/note_id.h"
#include "platform/ascii_case.h"

namespace dj {

namespace {
bool FindIn(const std::vector<NoteRecord>& notes, std::string_view id, NoteRecord& record) {
    for (const NoteRecord& note : notes) {
        if (AsciiEqualsIgnoreCase(note.id, id)) {
            record = note;
            return true;
        }
    }
    return false;
}
}  // namespace

bool FindNoteById(std::string_view id, NoteRecord& record, bool& inTrash) {
    inTrash = false;
    const NoteStore* store = TheEngineState().store.get();
    if (!store || id.empty()) return false;
    if (const NoteIndex* index = CommandNoteIndex()) {
        const NoteRecord* found = FindListedNote(*index, id, inTrash);
        if (found) record = *found;
        return found != nullptr;
    }
    std::vector<NoteRecord> notes;
    store->ListNotes(notes);
    if (FindIn(notes, id, record)) return true;
    store->ListTrash(notes);
    if (FindIn(notes, id, record)) {
        inTrash = true;
        return true;
    }
    return false;
}

bool ReadRestoredNote(std::string_view id, NoteRecord& record) {
    const NoteStore* store = TheEngineState().store.get();
    if (!store || !IsSafeNoteId(id)) return false;
    // Safe ids are printable ASCII, so each byte is one UTF-16 unit, as the store names its files.
    const std::wstring path = store->NotesFolder() + L"\\" + std::wstring(id.begin(), id.end()) + L".note";
    std::string bytes;
    if (!ReadNoteFile(path, bytes)) return false;
    ParseNote(bytes, record);
    // As the listing names it: by the file's name, so that the window's saves reach this very file and never
    // make one named after an inner id that another note's file may carry (a copy's, or a renamed file's).
    if (!AsciiEqualsIgnoreCase(record.id, id)) record.id = std::string(id);
    return true;
}

}  // namespace dj
