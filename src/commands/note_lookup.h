#pragma once
// Finding a note by id among the active notes, then in the trash. Engine thread.
#include <string_view>

#include "notes/note_record.h"

namespace dj {

// The first active note whose id equals id in ASCII letter case, else the first such note in the trash.
// Not found without a store or with an empty id.
bool FindNoteById(std::string_view id, NoteRecord& record, bool& inTrash);

// The note whose file the store just restored (the file named after id): the id inside the file may
// differ from the file's name, so the file itself is read. False when it cannot be read.
bool ReadRestoredNote(std::string_view id, NoteRecord& record);

}  // namespace dj
