// list (search) and get.
#include <vector>

#include "commands/note_command_parts.h"
#include "commands/note_json.h"
#include "commands/note_list_query.h"
#include "engine/note_sync.h"

namespace dj {

void RunListCommand(const ApiEnvelope& request, CommandResult& result) {
    const ListQuery query = ReadListQuery(request.args);
    std::vector<NoteRecord> notes;
    std::vector<const NoteRecord*> taken;
    if (const NoteIndex* index = CommandNoteIndex()) {
        // Walks the index in listing order and stops at the limit: no note beyond it is looked at.
        index->ForEachListed(query.trash ? NoteFolder::Trash : NoteFolder::Notes,
                             [&](const NoteRecord& note) {
                                 if (static_cast<int64_t>(taken.size()) >= query.limit) return false;
                                 if (ListQueryTakes(note, query)) taken.push_back(&note);
                                 return true;
                             });
    } else {
        if (query.trash) {
            CommandStore().ListTrash(notes);
        } else {
            CommandStore().ListNotes(notes);
        }
        taken = SelectListedNotes(notes, query);
    }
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

void RunGetCommand(const ApiEnvelope& request, CommandResult& result) {
    NoteRecord note;
    bool inTrash = false;
    if (!FindRequestedNote(request, note, inTrash, result)) return;
    JsonWriter writer;
    writer.BeginObject();
    writer.KeyBool("trash", inTrash);
    writer.Key("note");
    WriteNoteJson(writer, note);
    writer.EndObject();
    result.data = writer.text;
}

}  // namespace dj
