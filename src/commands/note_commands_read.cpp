// list (search) and get.
#include <vector>

#include "commands/note_command_parts.h"
#include "commands/note_json.h"
#include "commands/note_list_query.h"
#include "commands/note_read_answers.h"
#include "engine/note_sync.h"

namespace dj {

void RunListCommand(const ApiEnvelope& request, CommandResult& result) {
    const ListQuery query = ReadListQuery(request.args);
    std::vector<NoteRecord> notes;
    std::vector<const NoteRecord*> taken;
    if (const NoteIndex* index = CommandNoteIndex()) {
        taken = TakeListedNotes(*index, query);
    } else {
        if (query.trash) {
            CommandStore().ListTrash(notes);
        } else {
            CommandStore().ListNotes(notes);
        }
        taken = SelectListedNotes(notes, query);
    }
    WriteListAnswer(query, taken, result);
}

void RunGetCommand(const ApiEnvelope& request, CommandResult& result) {
    NoteRecord note;
    bool inTrash = false;
    if (!FindRequestedNote(request, note, inTrash, result)) return;
    WriteGetAnswer(note, inTrash, result);
}

void WriteListAnswer(const ListQuery& query, const std::vector<const NoteRecord*>& taken,
                     CommandResult& result) {
    JsonWriter writer;
    writer.BeginObject();
    writer.KeyInt("count", static_cast<int64_t>(taken.size()));
    writer.KeyBool("trash", query.trash);
    writer.KeyString("folder", query.folder);
    writer.KeyString("query", query.query);
    writer.Key("notes");
    writer.BeginArray();
    for (const NoteRecord* note : taken) WriteNoteJson(writer, *note);
    writer.EndArray();
    writer.EndObject();
    result.data = writer.text;
}

void WriteGetAnswer(const NoteRecord& note, bool inTrash, CommandResult& result) {
    JsonWriter writer;
    writer.BeginObject();
    writer.KeyBool("trash", inTrash);
    writer.Key("note");
    WriteNoteJson(writer, note);
    writer.EndObject();
    result.data = writer.text;
}

}  // namespace dj
