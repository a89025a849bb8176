#pragma once
// The JSON form of one note, shared by the command answers, the manager page's state and the page itself.
#include <cstdint>
#include <string>

#include "api/json_writer.h"
#include "notes/note_record.h"

namespace dj {

// Six upper-case hex digits RRGGBB of a COLORREF (red in its low byte).
std::string ColorHex(uint32_t color);

// id, folder, body, color, x, y, w, h, alpha, top, rollup, fontFace, fontSize, alarm, created, modified.
void WriteNoteJson(JsonWriter& writer, const NoteRecord& note);

}  // namespace dj
