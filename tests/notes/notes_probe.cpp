// A small program the store tests start as a child: it uses the store as the program does, from its own
// executable folder, or makes ids in a fresh process. Prints "key=value" lines in UTF-8.
//   notes_probe ids N   the 1st, 2nd and Nth id of this process, and whether all N differ
//   notes_probe store   a store on its own folder: prepare, save, list
//   notes_probe storm BASE BYTES   saves note "storm" in BASE again and again, each time a whole new
//                       generation of BYTES bytes, and prints "acked N" once save N has succeeded; it runs
//                       until it is killed
#include <windows.h>

#include <set>
#include <string>

#include "notes/note_store.h"
#include "platform/text_convert.h"

namespace {

void Print(const std::string& text) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr);
}

int Ids(int count) {
    std::set<std::string> seen;
    for (int i = 1; i <= count; ++i) {
        const std::string id = dj::NoteStore::NewNoteId();
        seen.insert(id);
        if (i == 1 || i == 2 || i == count) Print("id" + std::to_string(i) + "=" + id + "\n");
    }
    Print("distinct=" + std::to_string(seen.size()) + "\n");
    return 0;
}

int Store() {
    const std::wstring folder = dj::ExecutableFolder();
    Print("folder=" + dj::WideToUtf8(folder) + "\n");
    Print("acp=" + std::to_string(::GetACP()) + "\n");
    dj::NoteStore store(folder);
    Print("prepared=" + std::to_string(store.PrepareFolders()) + "\n");
    dj::NoteRecord note;
    note.id = "probe";
    note.body = "\xE4\xBE\xBF\xE7\xAC\xBA";
    Print("saved=" + std::to_string(store.SaveNote(note)) + "\n");
    std::vector<dj::NoteRecord> notes;
    store.ListNotes(notes);
    for (const auto& n : notes) Print("listed=" + n.id + "|" + n.body + "\n");
    Print("trashed=" + std::to_string(store.MoveToTrash("probe")) + "\n");
    store.ListTrash(notes);
    for (const auto& n : notes) Print("intrash=" + n.id + "\n");
    return 0;
}

// Generation n of the storm note: its number, then one letter repeated up to the size, so that a note cut
// short or mixed from two saves is told apart from a whole one.
std::string StormBody(unsigned n, size_t bytes) {
    std::string body = "gen=" + std::to_string(n) + ";";
    body.resize(bytes > body.size() ? bytes : body.size(), static_cast<char>('a' + n % 26));
    return body;
}

int Storm(const std::wstring& base, size_t bytes) {
    dj::NoteStore store(base);
    if (!store.PrepareFolders()) return 3;
    dj::NoteRecord note;
    note.id = "storm";
    for (unsigned n = 1;; ++n) {
        note.body = StormBody(n, bytes);
        if (!store.SaveNote(note)) return 4;
        Print("acked " + std::to_string(n) + "\n");
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"ids" && argc > 2) return Ids(_wtoi(argv[2]));
    if (command == L"store") return Store();
    if (command == L"storm" && argc > 3) return Storm(argv[2], static_cast<size_t>(_wtoi(argv[3])));
    Print("usage: notes_probe ids N | store | storm BASE BYTES\n");
    return 2;
}
