// The index of the note folders on its own, on real files: after every operation of the store and after
// changes made behind its back, the records it lists are those a fresh listing of the folders gives, in the
// same order, and a lookup by id finds what the first listed note with that id is.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "notes/note_format.h"
#include "notes/note_index.h"
#include "notes/note_store.h"
#include "platform/ascii_case.h"
#include "platform/unique_handle.h"
#include "store_fixture.h"
#include "support/temp_folder.h"

namespace dj::test {
namespace {

std::wstring NoteFileName(const std::string& id) {
    return std::wstring(id.begin(), id.end()) + L".note";
}

// What an owner of the index does with the store's notices: hands them to the index.
class IndexKeeper final : public NoteStoreObserver {
  public:
    explicit IndexKeeper(NoteIndex& index) : index_(index) {}
    void BeforeNoteSave(const NoteRecord&) override {}
    void NoteFilesChanged(std::string_view id, const NoteRecord* saved,
                          const BY_HANDLE_FILE_INFORMATION* savedFile) override {
        index_.TakeStoreChange(NoteFileName(std::string(id)), saved, savedFile);
    }
    void TrashEmptied() override { index_.TakeTrashEmptied(); }

  private:
    NoteIndex& index_;
};

class NoteIndexTest : public NoteStoreTest {
  protected:
    void WriteRaw(const std::wstring& path, const std::string& bytes) {
        ASSERT_TRUE(WriteFileBytes(path, bytes));
    }
    void WriteNote(const std::wstring& folder, const std::wstring& name, const NoteRecord& note) {
        WriteRaw(folder + L"\\" + name, SerializeNote(note));
    }

    // The index against a fresh listing of both folders: same records in the same order, the counts, and
    // every listed id found as the first listed note with that id.
    void ExpectSameAsListing(const NoteIndex& index, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(index.OrderKnown());
        std::vector<NoteRecord> fresh;
        for (const NoteFolder folder : {NoteFolder::Notes, NoteFolder::Trash}) {
            if (folder == NoteFolder::Notes) {
                store_.ListNotes(fresh);
            } else {
                store_.ListTrash(fresh);
            }
            EXPECT_EQ(IdsOf(index.Listed(folder)), IdsOf(fresh));
            EXPECT_TRUE(index.Listed(folder) == fresh);
            EXPECT_EQ(index.ListedCount(folder), fresh.size());
            for (const NoteRecord& note : fresh) {
                const NoteRecord* found = index.Find(folder, note.id);
                ASSERT_NE(found, nullptr) << note.id;
                for (const NoteRecord& first : fresh) {
                    if (!AsciiEqualsIgnoreCase(first.id, note.id)) continue;
                    EXPECT_TRUE(*found == first) << note.id;
                    break;
                }
            }
        }
    }
};

TEST_F(NoteIndexTest, ListsWhatAFreshListingGivesThroughEveryOperationOfTheStore) {
    const std::wstring notes = store_.NotesFolder(), trash = store_.TrashFolder();
    // Names in mixed case and order, an inner id other than the name, two files claiming one id, an id
    // that could not name a file, a file that is no note, an empty file, a file of another kind, the trash.
    WriteNote(notes, L"b-note.note", MakeNote("b-note", "plain"));
    WriteNote(notes, L"A-Upper.note", MakeNote("A-Upper", "upper"));
    WriteNote(notes, L"renamed.note", MakeNote("inner-id", "inner differs"));
    WriteNote(notes, L"twin-1.note", MakeNote("twin", "first twin"));
    WriteNote(notes, L"TWIN-2.note", MakeNote("twin", "second twin"));
    WriteNote(notes, L"unsafe.note", MakeNote("bad id\\..", "unsafe inner id"));
    WriteRaw(notes + L"\\garbage.note", "not a note at all\r\n");
    WriteRaw(notes + L"\\empty.note", "");
    WriteRaw(notes + L"\\readme.txt", "no note");
    WriteNote(trash, L"gone-1.note", MakeNote("gone-1", "trashed"));
    WriteNote(trash, L"Gone-0.note", MakeNote("Gone-0", "trashed too"));

    NoteIndex index(notes, trash);
    ASSERT_TRUE(index.Rebuild(nullptr));
    ExpectSameAsListing(index, "built");
    IndexKeeper keeper(index);
    store_.SetObserver(&keeper);

    struct Step {
        const char* what;
        std::function<bool()> run;
    };
    const std::vector<Step> steps = {
        {"save of a new note", [&] { return store_.SaveNote(MakeNote("c-new", "new")); }},
        {"save of a changed note", [&] { return store_.SaveNote(MakeNote("b-note", "changed")); }},
        {"save under an id the twins claim", [&] { return store_.SaveNote(MakeNote("twin", "saved twin")); }},
        {"move to the trash", [&] { return store_.MoveToTrash("A-Upper"); }},
        {"move of a twin to the trash", [&] { return store_.MoveToTrash("twin"); }},
        {"restore", [&] { return store_.RestoreFromTrash("gone-1"); }},
        {"delete for good", [&] { return store_.DeleteFromTrash("Gone-0"); }},
        {"empty trash", [&] { return store_.EmptyTrash() >= 1; }},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(step.run()) << step.what;
        ExpectSameAsListing(index, step.what);
    }
    store_.SetObserver(nullptr);
}

// Changes made behind the index's back are found by looking at the named files again, or by listing again;
// either way the index reports what changed, and only that.
TEST_F(NoteIndexTest, OutsideChangesAreFoundByARefreshOrARebuild) {
    const std::wstring notes = store_.NotesFolder(), trash = store_.TrashFolder();
    for (const char* id : {"k1", "k2", "k3"}) WriteNote(notes, NoteFileName(id), MakeNote(id, "kept"));
    NoteIndex index(notes, trash);
    ASSERT_TRUE(index.Rebuild(nullptr));

    // Refresh of one file: a new one, a changed one (another size), a deleted one, an unchanged one.
    WriteNote(notes, L"k0.note", MakeNote("k0", "added"));
    WriteNote(notes, L"k2.note", MakeNote("k2", "changed outside, longer than before"));
    ASSERT_TRUE(::DeleteFileW((notes + L"\\k3.note").c_str()));
    NoteFileChange change;
    ASSERT_TRUE(index.Refresh(NoteFolder::Notes, L"k0.note", &change));
    EXPECT_FALSE(change.listedBefore);
    EXPECT_TRUE(change.listedAfter);
    EXPECT_EQ(change.after.body, "added");
    ASSERT_TRUE(index.Refresh(NoteFolder::Notes, L"k2.note", &change));
    EXPECT_EQ(change.before.body, "kept");
    EXPECT_EQ(change.after.body, "changed outside, longer than before");
    ASSERT_TRUE(index.Refresh(NoteFolder::Notes, L"k3.note", &change));
    EXPECT_TRUE(change.listedBefore);
    EXPECT_FALSE(change.listedAfter);
    EXPECT_FALSE(index.Refresh(NoteFolder::Notes, L"k1.note", &change));
    ExpectSameAsListing(index, "refreshed");

    // A rebuild reports exactly the files that changed since.
    WriteNote(notes, L"k1.note", MakeNote("k1", "changed again, and longer"));
    WriteNote(trash, L"t1.note", MakeNote("t1", "trashed outside"));
    std::vector<NoteFileChange> changes;
    ASSERT_TRUE(index.Rebuild(&changes));
    ASSERT_EQ(changes.size(), 2u);
    std::vector<std::wstring> names = {changes[0].fileName, changes[1].fileName};
    EXPECT_NE(std::find(names.begin(), names.end(), L"k1.note"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"t1.note"), names.end());
    ExpectSameAsListing(index, "rebuilt");
    changes.clear();
    ASSERT_TRUE(index.Rebuild(&changes));
    EXPECT_TRUE(changes.empty());
}

// A sync engine puts the other PC's version in place by a rename, with that PC's modification time; two
// saves a few milliseconds apart get the same coarse times, and two texts of one length the same size. The
// stamp still tells the new file from the one the index read.
TEST_F(NoteIndexTest, AFileRenamedInPlaceWithTheSameSizeAndTimesIsAChange) {
    const std::wstring notes = store_.NotesFolder(), trash = store_.TrashFolder();
    const std::wstring path = notes + L"\\c1.note", incoming = notes + L"\\.sync.c1.note.tmp";
    WriteNote(notes, L"c1.note", MakeNote("c1", "edited on A"));
    NoteIndex index(notes, trash);
    ASSERT_TRUE(index.Rebuild(nullptr));

    WriteNote(notes, L".sync.c1.note.tmp", MakeNote("c1", "edited on B"));
    FILETIME created{}, accessed{}, written{};
    {
        UniqueFile original(
            ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(original);
        ASSERT_TRUE(::GetFileTime(original.Get(), &created, &accessed, &written));
        UniqueFile copy(
            ::CreateFileW(incoming.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(copy);
        ASSERT_TRUE(::SetFileTime(copy.Get(), &created, &accessed, &written));
    }
    ASSERT_TRUE(::MoveFileExW(incoming.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    WIN32_FILE_ATTRIBUTE_DATA now{};
    ASSERT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &now));
    ASSERT_EQ(::CompareFileTime(&now.ftLastWriteTime, &written), 0) << "the fixture keeps the times";

    NoteFileChange change;
    ASSERT_TRUE(index.Refresh(NoteFolder::Notes, L"c1.note", &change));
    EXPECT_EQ(change.before.body, "edited on A");
    EXPECT_EQ(change.after.body, "edited on B");
    EXPECT_FALSE(index.Refresh(NoteFolder::Notes, L"c1.note", &change)) << "and then it is the same file";
    ExpectSameAsListing(index, "after the rename");
}

// A move between the folders keeps the entry without reading the file when the stamp shows the same file.
// Another program puts its own file in the note's place right after a save of ours renamed the note into
// place, before the index looked: the index keeps the stamp of the file the store saved, so that program's
// text is a change for the next refresh, never the text the index holds for ours.
TEST_F(NoteIndexTest, AFileThatReplacesTheNoteRightAfterOurSaveIsAChange) {
    const std::wstring notes = store_.NotesFolder(), trash = store_.TrashFolder();
    WriteNote(notes, L"r1.note", MakeNote("r1", "first"));
    NoteIndex index(notes, trash);
    ASSERT_TRUE(index.Rebuild(nullptr));

    class ReplacedAfterTheSave final : public NoteStoreObserver {
      public:
        ReplacedAfterTheSave(NoteIndex& index, std::wstring notes)
            : index_(index), notes_(std::move(notes)) {}
        void BeforeNoteSave(const NoteRecord&) override {}
        void NoteFilesChanged(std::string_view id, const NoteRecord* saved,
                              const BY_HANDLE_FILE_INFORMATION* savedFile) override {
            const std::wstring path = notes_ + L"\\" + NoteFileName(std::string(id));
            const std::wstring incoming = notes_ + L"\\.other.tmp";
            replaced = WriteFileBytes(incoming, SerializeNote(MakeNote("r1", "the other program's"))) &&
                       ::MoveFileExW(incoming.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
            index_.TakeStoreChange(NoteFileName(std::string(id)), saved, savedFile);
        }
        void TrashEmptied() override {}
        bool replaced = false;

      private:
        NoteIndex& index_;
        std::wstring notes_;
    } observer(index, notes);
    store_.SetObserver(&observer);
    ASSERT_TRUE(store_.SaveNote(MakeNote("r1", "ours")));
    store_.SetObserver(nullptr);
    ASSERT_TRUE(observer.replaced);
    EXPECT_EQ(index.Find(NoteFolder::Notes, "r1")->body, "ours");

    NoteFileChange change;
    ASSERT_TRUE(index.Refresh(NoteFolder::Notes, L"r1.note", &change));
    EXPECT_EQ(change.before.body, "ours");
    EXPECT_EQ(change.after.body, "the other program's");
    ExpectSameAsListing(index, "after the refresh");
}

TEST_F(NoteIndexTest, AMoveKeepsTheEntryOfTheSameFile) {
    const std::wstring notes = store_.NotesFolder(), trash = store_.TrashFolder();
    WriteNote(notes, L"m1.note", MakeNote("m1", "moving"));
    WriteNote(notes, L"m2.note", MakeNote("m2", "staying"));
    NoteIndex index(notes, trash);
    ASSERT_TRUE(index.Rebuild(nullptr));
    NoteFileStamp before, after;
    ASSERT_TRUE(index.KnownStamp(NoteFolder::Notes, L"m1.note", before));
    ASSERT_TRUE(::MoveFileExW((notes + L"\\m1.note").c_str(), (trash + L"\\m1.note").c_str(), 0));
    index.Move(NoteFolder::Notes, NoteFolder::Trash, L"m1.note");
    EXPECT_FALSE(index.KnownStamp(NoteFolder::Notes, L"m1.note", after));
    ASSERT_TRUE(index.KnownStamp(NoteFolder::Trash, L"m1.note", after));
    EXPECT_TRUE(after == before);
    ExpectSameAsListing(index, "moved");
}

}  // namespace
}  // namespace dj::test
