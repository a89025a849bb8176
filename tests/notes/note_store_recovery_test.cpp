// Saves that a crash or another program's open handle interrupted, and their recovery.
#include <windows.h>

#include <cstring>

#include <gtest/gtest.h>

#include "notes/note_format.h"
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

TEST_F(NoteStoreTest, RecoveryMovesTemporaryFilesThatAreNotOlder) {
    const std::string oldNote = SerializeNote(MakeNote("n", "old"));
    const std::string newNote = SerializeNote(MakeNote("n", "new"));
    // Newer temporary file: replaces its note.
    WriteWithTime(InNotes(L"newer.note"), oldNote, 1);
    WriteWithTime(InNotes(L"newer.note.tmp"), newNote, 2);
    // Same time: replaces too.
    WriteWithTime(InNotes(L"same.note"), oldNote, 3);
    WriteWithTime(InNotes(L"same.note.tmp"), newNote, 3);
    // Older temporary file: stays, the note is kept.
    WriteWithTime(InNotes(L"older.note"), newNote, 5);
    WriteWithTime(InNotes(L"older.note.tmp"), oldNote, 4);
    // No note file yet: becomes it. The name decides the target, not the id inside.
    WriteWithTime(InNotes(L"alone.note.tmp"), newNote, 1);
    // No id inside: not a save of ours, stays.
    WriteWithTime(InNotes(L"noid.note.tmp"), "just text\n---\nbody", 1);
    WriteWithTime(InNotes(L"emptyid.note.tmp"), "id=\n---\nbody", 1);
    // In the trash folder: recovered there.
    WriteWithTime(InTrash(L"gone.note.tmp"), newNote, 1);
    // Too short a name, and a folder.
    WriteWithTime(InNotes(L".tmp"), newNote, 1);
    ASSERT_TRUE(::CreateDirectoryW(InNotes(L"dir.note.tmp").c_str(), nullptr));

    EXPECT_EQ(store_.RecoverTempFiles(), 4);

    EXPECT_EQ(ReadFileBytes(InNotes(L"newer.note")), newNote);
    EXPECT_FALSE(FileExists(InNotes(L"newer.note.tmp")));
    EXPECT_EQ(ReadFileBytes(InNotes(L"same.note")), newNote);
    EXPECT_EQ(ReadFileBytes(InNotes(L"older.note")), newNote);
    EXPECT_EQ(ReadFileBytes(InNotes(L"older.note.tmp")), oldNote);
    EXPECT_EQ(ReadFileBytes(InNotes(L"alone.note")), newNote);
    EXPECT_TRUE(FileExists(InNotes(L"noid.note.tmp")));
    EXPECT_TRUE(FileExists(InNotes(L"emptyid.note.tmp")));
    EXPECT_EQ(ReadFileBytes(InTrash(L"gone.note")), newNote);
    EXPECT_FALSE(FileExists(InNotes(L"gone.note")));
    EXPECT_TRUE(FileExists(InNotes(L".tmp")));

    // What stayed stays across further starts.
    EXPECT_EQ(store_.RecoverTempFiles(), 0);
    EXPECT_TRUE(FileExists(InNotes(L"noid.note.tmp")));
    EXPECT_TRUE(FileExists(InNotes(L"older.note.tmp")));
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
void SaveWhileHeld(NoteStore& store, const std::wstring& notePath, const NoteRecord& note) {
    HeldTarget held;
    Hold(store, held, notePath, FILE_SHARE_READ);
    ASSERT_TRUE(held.handle);
    EXPECT_FALSE(store.SaveNote(note));
    store.SetRetryPause(nullptr, nullptr);
    ASSERT_TRUE(FileExists(notePath + L".tmp"));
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
    EXPECT_FALSE(FileExists(InNotes(L"h.note.tmp")));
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
    EXPECT_FALSE(FileExists(InNotes(L"h.note.tmp")));
}

TEST_F(NoteStoreTest, SaveThatCannotRenameKeepsItsTemporaryFileForRecovery) {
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
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note.tmp")), SerializeNote(MakeNote("h", "after")));

    // The next start puts the text in place.
    held.handle.Reset();
    EXPECT_EQ(store_.RecoverTempFiles(), 1);
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note")), SerializeNote(MakeNote("h", "after")));
}

TEST_F(NoteStoreTest, ANewerSaveOutdatesTheTemporaryFileOfOneThatHadToWait) {
    ASSERT_TRUE(store_.SaveNote(MakeNote("h", "before")));
    SaveWhileHeld(store_, InNotes(L"h.note"), MakeNote("h", "held back"));
    ASSERT_TRUE(store_.SaveNote(MakeNote("h", "after")));
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note")), SerializeNote(MakeNote("h", "after")));
    // Left behind, the older text would come back at the next start if the clocks disagreed.
    EXPECT_FALSE(FileExists(InNotes(L"h.note.tmp")));
    EXPECT_FALSE(PartialFileExists(L"h.note"));
    EXPECT_EQ(store_.RecoverTempFiles(), 0);
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note")), SerializeNote(MakeNote("h", "after")));
}

// Once recovery has looked at the folder, the store removes only the pending saves it knows of: each kind
// must still be gone after the next save of its note.
TEST_F(NoteStoreTest, AfterRecoveryTheNextSaveStillRemovesEveryOlderPendingText) {
    // Older than its note: recovery leaves it where it is.
    WriteWithTime(InNotes(L"kept.note"), SerializeNote(MakeNote("kept", "newer")), 5);
    WriteWithTime(InNotes(L"kept.note.tmp"), SerializeNote(MakeNote("kept", "older")), 4);
    EXPECT_EQ(store_.RecoverTempFiles(), 0);
    ASSERT_TRUE(FileExists(InNotes(L"kept.note.tmp")));
    // Left by a save that had to wait, after recovery.
    ASSERT_TRUE(store_.SaveNote(MakeNote("h", "before")));
    SaveWhileHeld(store_, InNotes(L"h.note"), MakeNote("h", "held back"));

    for (const char* id : {"kept", "h"}) {
        SCOPED_TRACE(id);
        const std::wstring name(id, id + std::strlen(id));
        ASSERT_TRUE(store_.SaveNote(MakeNote(id, "latest")));
        EXPECT_EQ(ReadFileBytes(InNotes(name + L".note")), SerializeNote(MakeNote(id, "latest")));
        EXPECT_FALSE(FileExists(InNotes(name + L".note.tmp")));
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
    // Held, it cannot be removed; it names no note, so recovery leaves it too.
    other.Reset();
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note.tmp")), "someone else's");
    EXPECT_EQ(store_.RecoverTempFiles(), 0);
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note")), SerializeNote(MakeNote("h", "after")));
}

}  // namespace
}  // namespace dj::test
