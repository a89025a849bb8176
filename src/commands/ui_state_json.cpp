#include "commands/ui_state_json.h"

#include "api/json_writer.h"
#include "commands/note_json.h"

namespace dj {

namespace {
void WriteNoteArray(JsonWriter& writer, const char* key, const std::vector<NoteRecord>* notes) {
    writer.Key(key);
    writer.BeginArray();
    if (notes)
        for (const NoteRecord& note : *notes) WriteNoteJson(writer, note);
    writer.EndArray();
}
}  // namespace

std::string WriteUiStateJson(const UiStateInput& state) {
    const auto count = [](const std::vector<NoteRecord>* notes) {
        return notes ? static_cast<int64_t>(notes->size()) : 0;
    };
    JsonWriter writer;
    writer.BeginObject();
    writer.KeyString("app", kAppName);
    writer.KeyString("version", kAppVersion);
    writer.KeyInt("noteCount", count(state.notes));
    writer.KeyInt("trashCount", count(state.trash));
    writer.KeyBool("managerVisible", state.managerVisible);
    writer.KeyBool("hotkeyNew", state.hotkeyNew);
    writer.KeyBool("hotkeyManager", state.hotkeyManager);
    writer.KeyBool("hotkeyPaste", state.hotkeyPaste);
    writer.Key("folders");
    writer.BeginArray();
    if (state.folders)
        for (const std::string& folder : *state.folders) writer.StringValue(folder);
    writer.EndArray();
    WriteNoteArray(writer, "notes", state.notes);
    WriteNoteArray(writer, "trash", state.trash);
    writer.EndObject();
    return writer.text;
}

}  // namespace dj
