// The note store on real files: folders, listing, saving, the trash, ids.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "note_record_print.h"
#include "notes/note_format.h"
#include "platform/unique_handle.h"
#include "store_fixture.h"
#include "support/test_paths.h"

namespace dj::test {
namespace {

using Ids = std::vector<std::string>;

// The base ends in a mixed run of both separators, and the expected paths show the whole run
// dropped before "\notes" is added. A plain join would give doubled separators.
TEST(NoteStoreFolders, PathsComeFromTheBaseFolderAndNothingIsTouched) {
    TempFolder base(L"notes");
    const NoteStore store(base.Path() + L"\\/\\");
    EXPECT_EQ(store.NotesFolder(), base.Path() + L"\\notes");
    EXPECT_EQ(store.TrashFolder(), base.Path() + L"\\notes\\trash");
    EXPECT_FALSE(FileExists(store.NotesFolder()));
    // An attribute query answers for folders as well as files, so this failure shows that nothing
    // at all has that name: neither the constructor nor the path getters create anything.
    EXPECT_EQ(::GetFileAttributesW(store.NotesFolder().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(NoteStoreFolders, PrepareCreatesBothAndAcceptsExistingOnes) {
    TempFolder base(L"notes");
    const NoteStore store(base.Path());
    ASSERT_TRUE(store.PrepareFolders());
    EXPECT_NE(::GetFileAttributesW(store.TrashFolder().c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // The second call meets both folders already there, as at any later start, and must count that
    // as success.
    EXPECT_TRUE(store.PrepareFolders());
}

TEST(NoteStoreFolders, PrepareRefusesAnEmptyOrOneCharacterBase) {
    // Trailing separators are dropped first, so "\" and "//" come down to the empty base and "C\"
    // to "C". Joined as they are, these would make "\notes" at the root of the current drive or
    // "C\notes" under the current directory.
    for (const wchar_t* base : {L"", L"\\", L"//", L"C", L"C\\"}) {
        EXPECT_FALSE(NoteStore(base).PrepareFolders()) << base;
    }
}

TEST(NoteStoreFolders, PrepareFailsWhenTheNotesFolderCannotBeMade) {
    TempFolder base(L"notes");
    // A file where the base folder should be: the notes folder cannot be created inside it.
    ASSERT_TRUE(WriteFileBytes(base.Child(L"file"), "x"));
    EXPECT_FALSE(NoteStore(base.Child(L"file")).PrepareFolders());
    // Two levels are missing here. Preparing makes the notes and trash folders but not the base
    // folder above them, so a mistyped base fails and does not grow a new tree.
    EXPECT_FALSE(NoteStore(base.Child(L"missing\\deeper")).PrepareFolders());
}

// The order in which the file system itself enumerates the pattern.
std::vector<std::wstring> EnumerationOrder(const std::wstring& folder, const wchar_t* pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(::FindFirstFileW((folder + L"\\" + pattern).c_str(), &data));
    if (find) {
        // FindFirstFileW has already filled data with the first match, so the name is taken before
        // the next one is asked for.
        do names.emplace_back(data.cFileName);
        while (::FindNextFileW(find.Get(), &data));
    }
    return names;
}

TEST_F(NoteStoreTest, ListingKeepsEnumerationOrderAndDerivesIds) {
    struct File {
        std::wstring name;
        std::string content;
        std::string listedAs;  // empty: not listed
    };
    const std::vector<File> files = {
        {L"c.note", "id=c\r\n---\r\nC", "c"},
        {L"a.note", "no header at all", "a"},                 // id from the file name
        {L"x.note", "id=y\n---\n", "x"},                      // the file's name wins
        {L"blank.note", "id=\n---\n", "blank"},               // an empty inner id counts as none
        {L"evil.note", "id=..\\..\\outside\n---\n", "evil"},  // an unusable inner id: known by its name
        {L"\x4FBF\x7B3A.note", "no id here", ""},             // non-ASCII name, no id: not listed
        {L"caf\x00E9.note", "id=cafe\n---\n", "cafe"},        // non-ASCII name, inner id
        {L".note", "id=dot\n---\n", ""},                      // nothing before the extension
        {L"..note", "no id", ""},                             // would be the id "."
        {L"UPPER.NOTE", "x", "UPPER"},
        {L"other.txt", "id=txt\n---\n", ""},
        {L"leftover.note.tmp", "id=leftover\n---\n", ""},
        // Other programs' files: a sync engine's, an editor's lock file.
        {L".syncthing.q.note", "id=q\n---\n", ""},
        {L"~lock.note", "id=lock\n---\n", ""},
        // A sync engine's conflict copy of c: a note of its own, never c.
        {L"c.sync-conflict-20270101-120500-ABCDEFG.note", "id=c\r\n---\r\nC elsewhere",
         "c.sync-conflict-20270101-120500-ABCDEFG"},
        // OneDrive's copy from a PC with a Chinese name: its name cannot be an id, and the inner id is the
        // original's, so it is not listed at all rather than as the original.
        {L"20240105093011-007-\x5F20\x4E09.note", "id=20240105093011-007\n---\n", ""},
    };
    for (const File& f : files) ASSERT_TRUE(WriteFileBytes(InNotes(f.name), f.content)) << f.listedAs;
    ASSERT_TRUE(::CreateDirectoryW(InNotes(L"folder.note").c_str(), nullptr));

    Ids expected;
    for (const std::wstring& name : EnumerationOrder(store_.NotesFolder(), L"*.note")) {
        for (const File& f : files) {
            if (f.name == name && !f.listedAs.empty()) expected.push_back(f.listedAs);
        }
    }
    std::vector<NoteRecord> notes(3);  // the listing replaces what the list held
    ASSERT_TRUE(store_.ListNotes(notes));
    EXPECT_EQ(IdsOf(notes), expected);
    EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()),
              (std::set<std::string>{"c", "a", "x", "blank", "evil", "cafe", "UPPER",
                                     "c.sync-conflict-20270101-120500-ABCDEFG"}));
    for (const NoteRecord& n : notes) {
        if (n.id == "a") {
            EXPECT_EQ(n.body, "no header at all");
        } else if (n.id == "c") {
            EXPECT_EQ(n.body, "C");
        }
    }
}

// A note is known by its file's name, so every operation and save of it reaches that file and no other file
// is ever made for it (a renamed or copied note would otherwise come back as a second file at every save).
TEST_F(NoteStoreTest, ANoteIsKnownByItsFileNameWhateverItsInnerId) {
    ASSERT_TRUE(WriteFileBytes(InNotes(L"x.note"), "id=y\r\n---\r\nbody"));
    std::vector<NoteRecord> notes;
    ASSERT_TRUE(store_.ListNotes(notes));
    ASSERT_EQ(IdsOf(notes), Ids{"x"});
    notes[0].body = "changed";
    ASSERT_TRUE(store_.SaveNote(notes[0]));
    EXPECT_FALSE(FileExists(InNotes(L"y.note")));
    ASSERT_TRUE(store_.MoveToTrash("x"));
    ASSERT_TRUE(store_.ListTrash(notes));
    ASSERT_EQ(IdsOf(notes), Ids{"x"});
    EXPECT_EQ(notes[0].body, "changed");
    EXPECT_FALSE(store_.MoveToTrash("y"));
}

// Pads a valid header with 'x' to exactly size bytes in all. The size must be at least the
// header's length, or resize would cut the header itself.
std::string NoteFileOfSize(const std::string& id, size_t size) {
    std::string bytes = "id=" + id + "\r\n---\r\n";
    bytes.resize(size, 'x');
    return bytes;
}

TEST_F(NoteStoreTest, EightMebibytesIsTheLargestFileRead) {
    // 8388608 is 8 * 1024 * 1024 and is still read; one byte more is not. An oversized file is
    // skipped, and the listing as a whole still succeeds.
    ASSERT_TRUE(WriteFileBytes(InNotes(L"fits.note"), NoteFileOfSize("fits", 8388608)));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"over.note"), NoteFileOfSize("over", 8388609)));
    ASSERT_TRUE(WriteFileBytes(InTrash(L"over.note"), NoteFileOfSize("over", 8388609)));
    std::vector<NoteRecord> notes;
    ASSERT_TRUE(store_.ListNotes(notes));
    ASSERT_EQ(IdsOf(notes), Ids{"fits"});
    // The header "id=fits", CRLF, "---", CRLF takes 7 + 2 + 3 + 2 = 14 bytes; the rest is body.
    EXPECT_EQ(notes[0].body.size(), 8388608u - 14u);
    ASSERT_TRUE(store_.ListTrash(notes));
    EXPECT_TRUE(notes.empty());

    // Recovery reads an earlier build's temporary file with the same bound.
    ASSERT_TRUE(WriteFileBytes(InNotes(L"big.note.tmp"), NoteFileOfSize("big", 8388609)));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"edge.note.tmp"), NoteFileOfSize("edge", 8388608)));
    EXPECT_EQ(store_.RecoverTempFiles(), 1);
    EXPECT_TRUE(FileExists(InNotes(L"big.note.tmp")));
    EXPECT_TRUE(FileExists(InNotes(L"edge.note")));
}

TEST_F(NoteStoreTest, SaveReplacesTheFileAtomicallyAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(WriteFileBytes(InNotes(L"n.note"), "old contents that are longer than the new ones........"));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"n.note.tmp"), "left by a crash"));
    const NoteRecord note = MakeNote("n", "new");
    ASSERT_TRUE(store_.SaveNote(note));
    EXPECT_EQ(ReadFileBytes(InNotes(L"n.note")), SerializeNote(note));
    EXPECT_FALSE(FileExists(InNotes(L"n.note.tmp")));
    std::vector<std::wstring> names = EnumerationOrder(store_.NotesFolder(), L"*");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L".", L"..", L"n.note", L"trash"}));
    EXPECT_EQ(EnumerationOrder(SavingFolder(), L"*").size(), 2u);  // ".", ".."

    std::vector<NoteRecord> notes;
    ASSERT_TRUE(store_.ListNotes(notes));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], note);
}

TEST_F(NoteStoreTest, SaveFailsWithoutIdOrFolder) {
    EXPECT_FALSE(store_.SaveNote(MakeNote("")));
    TempFolder other(L"notes");
    const NoteStore unprepared(other.Path());
    EXPECT_FALSE(unprepared.SaveNote(MakeNote("n")));
    // A save does not create the notes folder on its own; PrepareFolders has to come first.
    EXPECT_EQ(::GetFileAttributesW(unprepared.NotesFolder().c_str()), INVALID_FILE_ATTRIBUTES);
}

// A record does not remember which folder it was listed from. Saving one from the trash makes an
// active note of that id and leaves the trashed file as it was, so both exist afterwards.
TEST_F(NoteStoreTest, SaveAlwaysWritesIntoTheNotesFolder) {
    ASSERT_TRUE(WriteFileBytes(InTrash(L"t.note"), "id=t\n---\nold"));
    std::vector<NoteRecord> trash;
    ASSERT_TRUE(store_.ListTrash(trash));
    ASSERT_EQ(trash.size(), 1u);
    trash[0].body = "edited";
    ASSERT_TRUE(store_.SaveNote(trash[0]));
    EXPECT_EQ(ReadFileBytes(InNotes(L"t.note")), SerializeNote(trash[0]));
    EXPECT_EQ(ReadFileBytes(InTrash(L"t.note")), "id=t\n---\nold");
}

TEST_F(NoteStoreTest, TrashRestoreDeleteAndOverwrites) {
    ASSERT_TRUE(store_.SaveNote(MakeNote("a", "first")));
    ASSERT_TRUE(store_.SaveNote(MakeNote("b", "second")));
    EXPECT_FALSE(store_.MoveToTrash("missing"));
    // "a" is active but not in the trash, and restoring looks only in the trash.
    EXPECT_FALSE(store_.RestoreFromTrash("a"));

    ASSERT_TRUE(store_.MoveToTrash("a"));
    EXPECT_FALSE(store_.MoveToTrash("a"));
    std::vector<NoteRecord> notes;
    ASSERT_TRUE(store_.ListNotes(notes));
    EXPECT_EQ(IdsOf(notes), Ids{"b"});
    ASSERT_TRUE(store_.ListTrash(notes));
    ASSERT_EQ(IdsOf(notes), Ids{"a"});
    EXPECT_EQ(notes[0].body, "first");

    // Restoring over an active note of the same id replaces it.
    ASSERT_TRUE(store_.SaveNote(MakeNote("a", "newer active")));
    ASSERT_TRUE(store_.RestoreFromTrash("a"));
    EXPECT_EQ(ReadFileBytes(InNotes(L"a.note")), SerializeNote(MakeNote("a", "first")));
    EXPECT_FALSE(FileExists(InTrash(L"a.note")));

    // Trashing over a trashed note of the same id replaces that one.
    ASSERT_TRUE(WriteFileBytes(InTrash(L"b.note"), "id=b\n---\nstale"));
    ASSERT_TRUE(store_.MoveToTrash("b"));
    EXPECT_EQ(ReadFileBytes(InTrash(L"b.note")), SerializeNote(MakeNote("b", "second")));

    EXPECT_TRUE(store_.DeleteFromTrash("b"));
    EXPECT_FALSE(store_.DeleteFromTrash("b"));
    EXPECT_FALSE(FileExists(InTrash(L"b.note")));
    // Deleting from the trash never touches the active note.
    EXPECT_FALSE(store_.DeleteFromTrash("a"));
    EXPECT_TRUE(FileExists(InNotes(L"a.note")));
}

// A rename moves a folder as readily as a file, so both directions have to check that the name
// belongs to a file.
TEST_F(NoteStoreTest, TrashingAFolderNamedLikeANoteFails) {
    ASSERT_TRUE(::CreateDirectoryW(InNotes(L"d.note").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(InTrash(L"e.note").c_str(), nullptr));
    EXPECT_FALSE(store_.MoveToTrash("d"));
    EXPECT_FALSE(store_.RestoreFromTrash("e"));
}

TEST_F(NoteStoreTest, TrashingCompletesAPendingSaveFirst) {
    ASSERT_TRUE(store_.SaveNote(MakeNote("p", "saved")));
    ASSERT_TRUE(
        WriteFileBytes(PendingSave(L"p.note"), SerializeNote(MakeNote("p", "newer, not yet in place"))));
    ASSERT_TRUE(store_.MoveToTrash("p"));
    EXPECT_EQ(ReadFileBytes(InTrash(L"p.note")), SerializeNote(MakeNote("p", "newer, not yet in place")));
    EXPECT_FALSE(FileExists(PendingSave(L"p.note")));
    EXPECT_EQ(store_.RecoverTempFiles(), 0);
    std::vector<NoteRecord> notes;
    ASSERT_TRUE(store_.ListNotes(notes));
    EXPECT_TRUE(notes.empty());

    // A note that only ever got as far as its pending save can be trashed too.
    ASSERT_TRUE(WriteFileBytes(PendingSave(L"q.note"), SerializeNote(MakeNote("q"))));
    EXPECT_TRUE(store_.MoveToTrash("q"));
    EXPECT_TRUE(FileExists(InTrash(L"q.note")));

    // An earlier build's temporary file beside a trashed note goes with it: left, it would make the note
    // again at the next start, where no file of that id is left among the notes.
    ASSERT_TRUE(store_.SaveNote(MakeNote("r", "saved")));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"r.note.tmp"), SerializeNote(MakeNote("r", "an older build's"))));
    NoteStore started(base_.Path());
    EXPECT_EQ(started.RecoverTempFiles(), 0) << "a note is there: the older text does not replace it";
    ASSERT_TRUE(started.MoveToTrash("r"));
    EXPECT_FALSE(FileExists(InNotes(L"r.note.tmp")));
    EXPECT_EQ(NoteStore(base_.Path()).RecoverTempFiles(), 0);
    ASSERT_TRUE(store_.ListNotes(notes));
    EXPECT_TRUE(notes.empty());
}

TEST_F(NoteStoreTest, EmptyTrashDeletesOnlyNoteFiles) {
    for (const wchar_t* name : {L"a.note", L"b.note", L"c.note", L"keep.txt", L"d.note.tmp"}) {
        ASSERT_TRUE(WriteFileBytes(InTrash(name), "x"));
    }
    ASSERT_TRUE(::CreateDirectoryW(InTrash(L"sub.note").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"active.note"), "x"));
    // The three are a, b and c. They hold just "x", so the name decides and not the content;
    // keep.txt and d.note.tmp have other endings, and sub.note is a folder.
    EXPECT_EQ(store_.EmptyTrash(), 3);
    EXPECT_TRUE(FileExists(InTrash(L"keep.txt")));
    EXPECT_TRUE(FileExists(InTrash(L"d.note.tmp")));
    EXPECT_TRUE(FileExists(InNotes(L"active.note")));
    EXPECT_EQ(store_.EmptyTrash(), 0);
}

TEST(NoteStoreTrash, EmptyTrashOnAMissingFolderIsZero) {
    TempFolder base(L"notes");
    EXPECT_EQ(NoteStore(base.Path()).EmptyTrash(), 0);
    std::vector<NoteRecord> notes(2);
    // A missing folder lists as an empty one: the call succeeds and the two blank records are
    // cleared.
    EXPECT_TRUE(NoteStore(base.Path()).ListTrash(notes));
    EXPECT_TRUE(notes.empty());
}

TEST_F(NoteStoreTest, RefusesIdsThatWouldNameOtherFiles) {
    // Files a crafted id would reach: the base folder is the notes folder's parent.
    const std::string victim = "id=victim\n---\nmust stay";
    ASSERT_TRUE(WriteFileBytes(base_.Child(L"escape.note"), victim));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"escape.note"), victim));
    // The paths are aimed at the two planted files: from the notes folder "..\escape" is
    // escape.note in the base folder, and from the trash it is the one in the notes folder. The
    // others are a drive path, a stream name, dot names, the empty id, device names in either
    // case, a control character, a non-ASCII character and an embedded null, which needs the
    // explicit length 3 to survive.
    const std::string ids[] = {"..\\escape",
                               "../escape",
                               "..\\..\\escape",
                               "trash\\..\\..\\escape",
                               "trash/../escape",
                               "C:\\escape",
                               "a:stream",
                               ".",
                               "..",
                               "",
                               "con",
                               "NUL",
                               "LPT1",
                               "tab\tid",
                               "\xE4\xBE\xBF",
                               std::string("a\0b", 3)};
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(store_.SaveNote(MakeNote(id, "overwritten")));
        EXPECT_FALSE(store_.MoveToTrash(id));
        EXPECT_FALSE(store_.RestoreFromTrash(id));
        EXPECT_FALSE(store_.DeleteFromTrash(id));
    }
    EXPECT_EQ(ReadFileBytes(base_.Child(L"escape.note")), victim);
    EXPECT_EQ(ReadFileBytes(InNotes(L"escape.note")), victim);
    // The refusals alone would not show a stray file, so the entries are counted too: nothing
    // landed in the trash or beside the notes folder.
    EXPECT_EQ(EnumerationOrder(store_.TrashFolder(), L"*").size(), 2u);  // "." and ".."
    EXPECT_EQ(EnumerationOrder(base_.Path(), L"*").size(), 4u);          // ".", "..", notes, escape.note
}

TEST(NoteStoreIds, FormAndProcessWideSequence) {
    const std::string id = NoteStore::NewNoteId();
    // Fourteen digits of date and time, a dash at index 14 and three digits of sequence make 18.
    // The checks below rely on this length.
    ASSERT_EQ(id.size(), 18u) << id;
    for (size_t i = 0; i < id.size(); ++i) {
        if (i == 14)
            EXPECT_EQ(id[i], '-');
        else
            EXPECT_TRUE(id[i] >= '0' && id[i] <= '9') << id;
    }
    // Four threads at once: 1000 consecutive counter values, so 1000 different sequence numbers.
    std::vector<std::vector<std::string>> made(4);
    std::vector<std::thread> threads;
    for (auto& list : made) {
        // Each thread fills a list of its own, so the id counter is the one thing they share. The
        // outer vector keeps its size while they run, so the captured references stay valid.
        threads.emplace_back([&list] {
            for (int i = 0; i < 250; ++i) list.push_back(NoteStore::NewNoteId());
        });
    }
    // The lists may be read only after every thread has ended.
    for (auto& t : threads) t.join();
    std::set<std::string> sequences;
    for (const auto& list : made) {
        // From index 15 on is the sequence number alone. The time part is left out because it
        // could make two ids differ that share a number; one lost or doubled count leaves fewer
        // than 1000 here.
        for (const auto& made_id : list) sequences.insert(made_id.substr(15));
    }
    EXPECT_EQ(sequences.size(), 1000u);
}

}  // namespace
}  // namespace dj::test
