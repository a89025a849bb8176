#pragma once
// The JSON form of one note, shared by the command answers, the manager page's state and the page itself.
#include <cstdint>
#include <string>

#include "api/json_writer.h"
#include "notes/note_color.h"
#include "notes/note_record.h"

namespace dj {

// id, folder, body, color, x, y, w, h, alpha, top, rollup, fontFace, fontSize, alarm, created, modified.
void WriteNoteJson(JsonWriter& writer, const NoteRecord& note);

}  // namespace dj
