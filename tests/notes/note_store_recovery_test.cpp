// Saves that a crash or another program's open handle interrupted, and their recovery.
#include <windows.h>

#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "notes/note_format.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"
#include "store_fixture.h"
#include "support/test_paths.h"

namespace dj::test {
namespace {

// Last-write times in whole hours from a fixed day, so "newer" never depends on the clock.
FILETIME Hour(int hour) {
    SYSTEMTIME st{2024, 1, 0, 5, static_cast<WORD>(hour), 0, 0, 0};
    FILETIME ft{};
    ::SystemTimeToFileTime(&st, &ft);
    return ft;
}

void WriteWithTime(const std::wstring& path, const std::string& bytes, int hour) {
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    UniqueFile file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    const FILETIME time = Hour(hour);
    ASSERT_TRUE(::SetFileTime(file.Get(), nullptr, nullptr, &time));
}

int FilesIn(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    int files = 0;
    if (!find) return files;
    do {
        files += !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    } while (::FindNextFileW(find.Get(), &data));
    return files;
}

TEST_F(NoteStoreTest, RecoveryPutsPendingSavesInPlaceUnlessTheNoteIsNewer) {
    const std::string oldNote = SerializeNote(MakeNote("n", "old"));
    const std::string newNote = SerializeNote(MakeNote("n", "new"));
    ASSERT_TRUE(::CreateDirectoryW(SavingFolder().c_str(), nullptr));
    // Newer pending save: replaces its note.
    WriteWithTime(InNotes(L"newer.note"), oldNote, 1);
    WriteWithTime(PendingSave(L"newer.note"), newNote, 2);
    // Same time: replaces too.
    WriteWithTime(InNotes(L"same.note"), oldNote, 3);
    WriteWithTime(PendingSave(L"same.note"), newNote, 3);
    // Older pending save: outdated, removed; the note is kept.
    WriteWithTime(InNotes(L"older.note"), newNote, 5);
    WriteWithTime(PendingSave(L"older.note"), oldNote, 4);
    // No note file yet: becomes it. The name decides the target, not the id inside.
    WriteWithTime(PendingSave(L"alone.note"), newNote, 1);
    // Unfinished writes of the saving folder never do.
    WriteWithTime(InSaving(L"cut.note.part"), newNote, 9);

    EXPECT_EQ(store_.RecoverTempFiles(), 3);

    EXPECT_EQ(ReadFileBytes(InNotes(L"newer.note")), newNote);
    EXPECT_EQ(ReadFileBytes(InNotes(L"same.note")), newNote);
    EXPECT_EQ(ReadFileBytes(InNotes(L"older.note")), newNote);
    EXPECT_EQ(ReadFileBytes(InNotes(L"alone.note")), newNote);
    EXPECT_FALSE(FileExists(InNotes(L"cut.note")));
    EXPECT_EQ(FilesIn(SavingFolder()), 0) << "the saving folder is left empty";
    EXPECT_EQ(store_.RecoverTempFiles(), 0);
}

// What earlier builds left beside the notes: "ID.note.tmp", which a crash during its write could cut short,
// and the files of other programs that look alike. None replaces a note; one becomes a note only where no
// file of its id is left and it holds that note.
TEST_F(NoteStoreTest, AnEarlierBuildsTemporaryFileNeverReplacesANote) {
    const std::string real = SerializeNote(MakeNote("x", "REAL X"));
    const std::string newerX = SerializeNote(MakeNote("x", "a newer text of x that the crash cut short"));
    WriteWithTime(InNotes(L"x.note"), real, 1);
    WriteWithTime(InNotes(L"x.note.tmp"), newerX.substr(0, 100), 2);
    WriteWithTime(InNotes(L"alone.note.tmp"), SerializeNote(MakeNote("alone", "only copy")), 1);
    WriteWithTime(InNotes(L"other.note.tmp"), SerializeNote(MakeNote("someone", "else")), 1);
    WriteWithTime(InNotes(L"noid.note.tmp"), "just text\n---\nbody", 1);
    // A sync engine's own temporaries, whole or cut short: never notes of ours.
    WriteWithTime(InNotes(L".syncthing.q.note.tmp"), SerializeNote(MakeNote("q", "Q half-pulled ne")), 1);
    WriteWithTime(InNotes(L"~syncthing~q.note.tmp"), SerializeNote(MakeNote("q", "Q whole")), 1);
    // Its note is in the trash: it does not come back among the notes.
    WriteWithTime(InTrash(L"binned.note"), SerializeNote(MakeNote("binned", "trashed")), 1);
    WriteWithTime(InNotes(L"binned.note.tmp"), SerializeNote(MakeNote("binned", "older build")), 2);
    // In the trash folder, as in the notes folder.
    WriteWithTime(InTrash(L"gone.note.tmp"), SerializeNote(MakeNote("gone", "trashed text")), 1);
    ASSERT_TRUE(::CreateDirectoryW(InNotes(L"dir.note.tmp").c_str(), nullptr));

    EXPECT_EQ(store_.RecoverTempFiles(), 2);

    EXPECT_EQ(ReadFileBytes(InNotes(L"x.note")), real);
    EXPECT_EQ(ReadFileBytes(InNotes(L"alone.note")), SerializeNote(MakeNote("alone", "only copy")));
    EXPECT_EQ(ReadFileBytes(InTrash(L"gone.note")), SerializeNote(MakeNote("gone", "trashed text")));
    for (const wchar_t* name : {L"other.note", L"noid.note", L"q.note", L".syncthing.q.note", L"binned.note"})
        EXPECT_FALSE(FileExists(InNotes(name))) << WideToUtf8(name);
    for (const wchar_t* name : {L".syncthing.q.note.tmp", L"~syncthing~q.note.tmp", L"other.note.tmp"})
        EXPECT_TRUE(FileExists(InNotes(name))) << "not the store's to remove: " << WideToUtf8(name);
    std::vector<NoteRecord> notes;
    ASSERT_TRUE(store_.ListNotes(notes));
    const std::vector<std::string> ids = IdsOf(notes);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), (std::set<std::string>{"x", "alone"}));

    // What stayed stays across further starts, and replaces nothing then either.
    EXPECT_EQ(NoteStore(base_.Path()).RecoverTempFiles(), 0);
    EXPECT_EQ(ReadFileBytes(InNotes(L"x.note")), real);
    // The next save of x is newer than anything an earlier build left of it.
    ASSERT_TRUE(store_.SaveNote(MakeNote("x", "saved now")));
    EXPECT_FALSE(FileExists(InNotes(L"x.note.tmp")));
}

// The store's own leftovers go at the start; other programs' look-alikes and the user's files stay.
TEST_F(NoteStoreTest, RecoveryRemovesOnlyTheStoresOwnLeftovers) {
    ASSERT_TRUE(::CreateDirectoryW(InNotes(L".saving").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(InOlderSaving(L"a.note.part"), "an earlier build's unfinished write"));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"b.note.deskjotter-part"), "written beside the note, cut short"));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"rf1A2B.tmp"), ""));  // Wine's ReplaceFileW, after a failure
    ASSERT_TRUE(WriteFileBytes(InTrash(L"rfFF.tmp"), ""));
    // The user's and other programs' files.
    ASSERT_TRUE(WriteFileBytes(InNotes(L"holiday-plan.note.part"), "the user's"));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"rf1234.tmp"), "not empty"));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"rfreport.tmp"), ""));
    ASSERT_TRUE(WriteFileBytes(InNotes(L".c.note.deskjotter-part"), "a name the store never writes"));

    EXPECT_EQ(store_.RecoverTempFiles(), 0);

    EXPECT_FALSE(FileExists(InOlderSaving(L"a.note.part")));
    EXPECT_EQ(::GetFileAttributesW(InNotes(L".saving").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the earlier build's saving folder goes once empty";
    EXPECT_FALSE(FileExists(InNotes(L"b.note.deskjotter-part")));
    EXPECT_FALSE(FileExists(InNotes(L"rf1A2B.tmp")));
    EXPECT_FALSE(FileExists(InTrash(L"rfFF.tmp")));
    for (const wchar_t* name :
         {L"holiday-plan.note.part", L"rf1234.tmp", L"rfreport.tmp", L".c.note.deskjotter-part"})
        EXPECT_TRUE(FileExists(InNotes(name))) << WideToUtf8(name);
}

TEST(NoteStoreRecovery, MissingFoldersRecoverNothing) {
    TempFolder base(L"notes");
    EXPECT_EQ(NoteStore(base.Path()).RecoverTempFiles(), 0);
}

// Another program holding the note file open, and the store's pauses between rename attempts.
struct HeldTarget {
    UniqueFile handle;
    int pauses = 0;
    unsigned pausedMs = 0;
    int releaseAtPause = 0;  // 0: never

    static void Pause(void* context, int attempt, unsigned delayMs) {
        auto* self = static_cast<HeldTarget*>(context);
        ++self->pauses;
        self->pausedMs += delayMs;
        EXPECT_EQ(attempt, self->pauses);
        if (self->pauses == self->releaseAtPause) self->handle.Reset();
    }
};

UniqueFile OpenShared(const std::wstring& path, DWORD share) {
    return UniqueFile(::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Another program opens the note file with that sharing; the store's pauses between attempts are counted.
void Hold(NoteStore& store, HeldTarget& held, const std::wstring& path, DWORD share) {
    held.handle = OpenShared(path, share);
    store.SetRetryPause(&HeldTarget::Pause, &held);
}

// A save of note while another program holds its file through every attempt: it fails, and its text waits
// in the pending save file.
void SaveWhileHeld(NoteStore& store, const std::wstring& notePath, const std::wstring& pendingPath,
                   const NoteRecord& note) {
    HeldTarget held;
    Hold(store, held, notePath, FILE_SHARE_READ);
    ASSERT_TRUE(held.handle);
    EXPECT_FALSE(store.SaveNote(note));
    store.SetRetryPause(nullptr, nullptr);
    ASSERT_TRUE(FileExists(pendingPath));
}

TEST_F(NoteStoreTest, SaveOverAFileHeldWithDeleteSharingSucceeds) {
    ASSERT_TRUE(store_.SaveNote(MakeNote("h", "before")));
    HeldTarget held;
    Hold(store_, held, InNotes(L"h.note"), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(held.handle);
    ASSERT_TRUE(store_.SaveNote(MakeNote("h", "after")));
    // At the first attempt: the plain rename is refused here (under Wine, and on Windows without POSIX
    // rename semantics), the swap of ReplaceFileW is not.
    EXPECT_EQ(held.pauses, 0);
    held.handle.Reset();
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note")), SerializeNote(MakeNote("h", "after")));
    EXPECT_FALSE(FileExists(PendingSave(L"h.note")));
}

TEST_F(NoteStoreTest, SaveRetriesUntilTheOtherProgramLetsGo) {
    ASSERT_TRUE(store_.SaveNote(MakeNote("h", "before")));
    HeldTarget held;
    Hold(store_, held, InNotes(L"h.note"), FILE_SHARE_READ);
    ASSERT_TRUE(held.handle);
    held.releaseAtPause = 3;
    ASSERT_TRUE(store_.SaveNote(MakeNote("h", "after")));
    EXPECT_EQ(held.pauses, 3);
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note")), SerializeNote(MakeNote("h", "after")));
    EXPECT_FALSE(FileExists(PendingSave(L"h.note")));
}

TEST_F(NoteStoreTest, SaveThatCannotRenameKeepsItsPendingSaveForRecovery) {
    ASSERT_TRUE(store_.SaveNote(MakeNote("h", "before")));
    HeldTarget held;
    Hold(store_, held, InNotes(L"h.note"), FILE_SHARE_READ);
    ASSERT_TRUE(held.handle);
    EXPECT_FALSE(store_.SaveNote(MakeNote("h", "after")));
    // Ten attempts with nine pauses of about a quarter second in all.
    EXPECT_EQ(held.pauses, 9);
    EXPECT_GE(held.pausedMs, 200u);
    EXPECT_LE(held.pausedMs, 300u);
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note")), SerializeNote(MakeNote("h", "before")));
    EXPECT_EQ(ReadFileBytes(PendingSave(L"h.note")), SerializeNote(MakeNote("h", "after")));
    EXPECT_FALSE(FileExists(InNotes(L"h.note.tmp"))) << "nothing of it lies where a sync engine looks";

    // The next start puts the text in place.
    held.handle.Reset();
    EXPECT_EQ(store_.RecoverTempFiles(), 1);
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note")), SerializeNote(MakeNote("h", "after")));
}

TEST_F(NoteStoreTest, ANewerSaveOutdatesThePendingSaveOfOneThatHadToWait) {
    ASSERT_TRUE(store_.SaveNote(MakeNote("h", "before")));
    SaveWhileHeld(store_, InNotes(L"h.note"), PendingSave(L"h.note"), MakeNote("h", "held back"));
    ASSERT_TRUE(store_.SaveNote(MakeNote("h", "after")));
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note")), SerializeNote(MakeNote("h", "after")));
    // Left behind, the older text would come back at the next start if the clocks disagreed.
    EXPECT_FALSE(FileExists(PendingSave(L"h.note")));
    EXPECT_FALSE(PartialFileExists(L"h.note"));
    EXPECT_EQ(store_.RecoverTempFiles(), 0);
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note")), SerializeNote(MakeNote("h", "after")));
}

// Once recovery has looked at the folder, the store removes only the pending saves it knows of: each kind
// must still be gone after the next save of its note.
TEST_F(NoteStoreTest, AfterRecoveryTheNextSaveStillRemovesEveryOlderPendingText) {
    // An earlier build's temporary file beside its note: recovery leaves it where it is.
    WriteWithTime(InNotes(L"kept.note"), SerializeNote(MakeNote("kept", "newer")), 5);
    WriteWithTime(InNotes(L"kept.note.tmp"), SerializeNote(MakeNote("kept", "older")), 4);
    EXPECT_EQ(store_.RecoverTempFiles(), 0);
    ASSERT_TRUE(FileExists(InNotes(L"kept.note.tmp")));
    // Left by a save that had to wait, after recovery.
    ASSERT_TRUE(store_.SaveNote(MakeNote("h", "before")));
    SaveWhileHeld(store_, InNotes(L"h.note"), PendingSave(L"h.note"), MakeNote("h", "held back"));

    for (const char* id : {"kept", "h"}) {
        SCOPED_TRACE(id);
        const std::wstring name(id, id + std::strlen(id));
        ASSERT_TRUE(store_.SaveNote(MakeNote(id, "latest")));
        EXPECT_EQ(ReadFileBytes(InNotes(name + L".note")), SerializeNote(MakeNote(id, "latest")));
        EXPECT_FALSE(FileExists(InNotes(name + L".note.tmp")));
        EXPECT_FALSE(FileExists(PendingSave(name + L".note")));
        EXPECT_FALSE(PartialFileExists(name + L".note"));
    }
    EXPECT_EQ(store_.RecoverTempFiles(), 0);
    EXPECT_EQ(ReadFileBytes(InNotes(L"kept.note")), SerializeNote(MakeNote("kept", "latest")));
}

TEST_F(NoteStoreTest, ATemporaryFileHeldByAnotherProgramDoesNotStopTheSave) {
    ASSERT_TRUE(store_.SaveNote(MakeNote("h", "before")));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"h.note.tmp"), "someone else's"));
    UniqueFile other = OpenShared(InNotes(L"h.note.tmp"), FILE_SHARE_READ);
    ASSERT_TRUE(other);
    EXPECT_TRUE(store_.SaveNote(MakeNote("h", "after")));
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note")), SerializeNote(MakeNote("h", "after")));
    // Held, it cannot be removed; it does not hold the note, so recovery leaves it too.
    other.Reset();
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note.tmp")), "someone else's");
    EXPECT_EQ(store_.RecoverTempFiles(), 0);
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note")), SerializeNote(MakeNote("h", "after")));
}

}  // namespace
}  // namespace dj::test
