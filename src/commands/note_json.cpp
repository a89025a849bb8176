#include "commands/note_json.h"

#include "notes/note_id.h"

namespace dj {

void WriteNoteJson(JsonWriter& writer, const NoteRecord& note) {
    writer.BeginObject();
    writer.KeyString("id", note.id);
    writer.KeyString("folder", note.folder);
    writer.KeyString("body", note.body);
    writer.KeyString("color", ColorHex(note.color));
    writer.KeyInt("x", note.x);
    writer.KeyInt("y", note.y);
    writer.KeyInt("w", note.w);
    writer.KeyInt("h", note.h);
    writer.KeyInt("alpha", note.alpha);
    writer.KeyBool("top", note.top);
    writer.KeyBool("rollup", note.rollup);
    writer.KeyString("fontFace", note.fontFace);
    writer.KeyInt("fontSize", note.fontSize);
    writer.KeyString("alarm", note.alarm);
    writer.KeyString("created", note.created);
    writer.KeyString("modified", note.modified);
    // A sync engine's conflict copy says of which note, so that the page can tell the user.
    const std::string original = ConflictOriginalId(note.id);
    if (!original.empty()) writer.KeyString("conflictOf", original);
    writer.EndObject();
}

}  // namespace dj
