#pragma once
// Shared pieces of the store tests: a prepared store on a temporary folder and small file helpers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notes/note_record.h"
#include "notes/note_store.h"
#include "support/temp_folder.h"

namespace dj::test {

inline NoteRecord MakeNote(const std::string& id, const std::string& body = "text") {
    NoteRecord r;
    r.id = id;
    r.body = body;
    r.fontFace = kDefaultNoteFontFace;  // as a read gives it back
    r.w = 300;
    r.h = 200;
    return r;
}

inline std::vector<std::string> IdsOf(const std::vector<NoteRecord>& notes) {
    std::vector<std::string> ids;
    for (const auto& n : notes) ids.push_back(n.id);
    return ids;
}

inline bool FileExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class NoteStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(store_.PrepareFolders()); }

    std::wstring InNotes(const std::wstring& name) const { return store_.NotesFolder() + L"\\" + name; }
    std::wstring InTrash(const std::wstring& name) const { return store_.TrashFolder() + L"\\" + name; }
    // The store's own folder for saves not yet in place, beside the notes folder.
    std::wstring SavingFolder() const { return base_.Path() + L"\\.notes-saving"; }
    std::wstring InSaving(const std::wstring& name) const { return SavingFolder() + L"\\" + name; }
    // Where earlier builds wrote their unfinished saves: inside the notes folder.
    std::wstring InOlderSaving(const std::wstring& name) const { return InNotes(L".saving\\" + name); }
    // The unfinished write of a save, wherever the store put it.
    bool PartialFileExists(const std::wstring& noteName) const {
        return FileExists(InSaving(noteName + L".part")) ||
               FileExists(InNotes(noteName + L".deskjotter-part"));
    }
    // The complete text of a save that waits for another program to let go of the note.
    std::wstring PendingSave(const std::wstring& noteName) const { return InSaving(noteName + L".pending"); }

    TempFolder base_{L"notes"};
    NoteStore store_{base_.Path()};
};

}  // namespace dj::test
