// The store's part in keeping note text whole: unfinished writes never replace a note, a failed save can
// be taken back, copied files keep their own text, new ids never name an existing file, oversized notes are
// refused.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "notes/note_format.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"
#include "store_fixture.h"
#include "support/test_paths.h"

namespace dj::test {
namespace {

TEST_F(NoteStoreTest, RecoveryRemovesUnfinishedWritesAndNeverPromotesThem) {
    ASSERT_TRUE(store_.SaveNote(MakeNote("n", "acknowledged")));
    // A crash while writing: a cut copy of a newer text, and an empty one, wherever a save writes them, and
    // where an earlier build wrote them.
    const std::string newer = SerializeNote(MakeNote("n", "newer text that was never acknowledged"));
    ASSERT_TRUE(WriteFileBytes(InSaving(L"n.note.part"), newer.substr(0, newer.size() / 2)));
    ASSERT_TRUE(WriteFileBytes(InSaving(L"m.note.part"), ""));
    ASSERT_TRUE(WriteFileBytes(InSaving(L"s.note.part"), newer));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"b.note.deskjotter-part"), newer));
    ASSERT_TRUE(::CreateDirectoryW(InNotes(L".saving").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(InOlderSaving(L"o.note.part"), newer));
    EXPECT_EQ(store_.RecoverTempFiles(), 0);
    EXPECT_EQ(ReadFileBytes(InNotes(L"n.note")), SerializeNote(MakeNote("n", "acknowledged")));
    for (const wchar_t* note : {L"n.note", L"m.note", L"s.note", L"b.note", L"o.note"}) {
        EXPECT_FALSE(PartialFileExists(note)) << WideToUtf8(note);
        EXPECT_FALSE(FileExists(InOlderSaving(std::wstring(note) + L".part"))) << WideToUtf8(note);
        if (std::wstring(note) != L"n.note") {
            EXPECT_FALSE(FileExists(InNotes(note))) << WideToUtf8(note);
        }
    }
}

// The unfinished writes have a hidden folder of their own; whatever becomes of it, saves go on and leave
// nothing behind.
TEST_F(NoteStoreTest, SavesGoOnWhateverBecomesOfTheFolderOfUnfinishedWrites) {
    struct Case {
        const char* name;
        void (*change)(const std::wstring& savingFolder);
        bool folderAfterwards;  // the saves write through the folder again
    };
    const Case cases[] = {
        {"left alone", [](const std::wstring&) {}, true},
        {"removed while the store runs",
         [](const std::wstring& folder) { ASSERT_TRUE(::RemoveDirectoryW(folder.c_str())); }, true},
        {"a file in its place",
         [](const std::wstring& folder) {
             ASSERT_TRUE(::RemoveDirectoryW(folder.c_str()));
             ASSERT_TRUE(WriteFileBytes(folder, "not a folder"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts as a new store does: with no such folder yet.
        const std::wstring folder = SavingFolder();
        ::DeleteFileW(folder.c_str());
        ::RemoveDirectoryW(folder.c_str());
        NoteStore store(base_.Path());
        ASSERT_TRUE(store.SaveNote(MakeNote("w", "first")));
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);

        c.change(folder);
        ASSERT_TRUE(store.SaveNote(MakeNote("w", "second")));
        ASSERT_TRUE(store.SaveNote(MakeNote("w", "third")));
        EXPECT_EQ(ReadFileBytes(InNotes(L"w.note")), SerializeNote(MakeNote("w", "third")));
        EXPECT_FALSE(PartialFileExists(L"w.note"));
        const DWORD after = ::GetFileAttributesW(folder.c_str());
        EXPECT_EQ(after != INVALID_FILE_ATTRIBUTES && (after & FILE_ATTRIBUTE_DIRECTORY), c.folderAfterwards);
        std::vector<NoteRecord> notes;
        store.ListNotes(notes);
        EXPECT_EQ(IdsOf(notes), std::vector<std::string>{"w"});
    }
}

TEST_F(NoteStoreTest, AFailedSaveCanBeTakenBackWhole) {
    ASSERT_TRUE(store_.SaveNote(MakeNote("h", "before")));
    {
        UniqueFile held(::CreateFileW(InNotes(L"h.note").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        store_.SetRetryPause([](void*, int, unsigned) {}, nullptr);
        EXPECT_FALSE(store_.SaveNote(MakeNote("h", "after")));
        EXPECT_FALSE(PartialFileExists(L"h.note"));
        store_.DiscardPendingSave("h");
    }
    EXPECT_FALSE(FileExists(PendingSave(L"h.note")));
    EXPECT_EQ(store_.RecoverTempFiles(), 0);
    EXPECT_EQ(ReadFileBytes(InNotes(L"h.note")), SerializeNote(MakeNote("h", "before")));
}

TEST_F(NoteStoreTest, NoteTooLargeToReadBackIsRefused) {
    NoteRecord big = MakeNote("big", std::string(kMaxNoteFileBytes, 'x'));
    EXPECT_FALSE(store_.SaveNote(big));
    EXPECT_FALSE(FileExists(InNotes(L"big.note")));
    EXPECT_FALSE(FileExists(PendingSave(L"big.note")));
    EXPECT_FALSE(PartialFileExists(L"big.note"));
    // Just below the limit once written: saved and listed.
    NoteRecord fits = MakeNote("fits", "");
    fits.body.assign(kMaxNoteFileBytes - SerializeNote(fits).size(), 'y');
    ASSERT_TRUE(store_.SaveNote(fits));
    std::vector<NoteRecord> notes;
    store_.ListNotes(notes);
    EXPECT_EQ(IdsOf(notes), std::vector<std::string>{"fits"});
}

TEST_F(NoteStoreTest, FilesSharingAnInnerIdAreEachKnownByTheirOwn) {
    ASSERT_TRUE(WriteFileBytes(InNotes(L"X.note"), SerializeNote(MakeNote("X", "original"))));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"X - Copy.note"), SerializeNote(MakeNote("X", "copy"))));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"x2.note"), SerializeNote(MakeNote("x", "case only"))));
    // Neither file is named after the inner id: each goes by its own name.
    ASSERT_TRUE(WriteFileBytes(InNotes(L"p.note"), SerializeNote(MakeNote("q", "p's"))));
    ASSERT_TRUE(WriteFileBytes(InNotes(L"r.note"), SerializeNote(MakeNote("q", "r's"))));
    std::vector<NoteRecord> notes;
    store_.ListNotes(notes);
    std::map<std::string, std::string> bodies;
    for (const NoteRecord& n : notes)
        EXPECT_TRUE(bodies.emplace(n.id, n.body).second) << "id twice: " << n.id;
    EXPECT_EQ(bodies,
              (std::map<std::string, std::string>{
                  {"X", "original"}, {"X - Copy", "copy"}, {"x2", "case only"}, {"p", "p's"}, {"r", "r's"}}));
}

// The id the store would make at the time of probe plus seconds, with a sequence number.
std::string IdAfter(const std::string& probe, int seconds, int sequence) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(std::stoi(probe.substr(0, 4)));
    t.wMonth = static_cast<WORD>(std::stoi(probe.substr(4, 2)));
    t.wDay = static_cast<WORD>(std::stoi(probe.substr(6, 2)));
    t.wHour = static_cast<WORD>(std::stoi(probe.substr(8, 2)));
    t.wMinute = static_cast<WORD>(std::stoi(probe.substr(10, 2)));
    t.wSecond = static_cast<WORD>(std::stoi(probe.substr(12, 2)));
    FILETIME ft{};
    ::SystemTimeToFileTime(&t, &ft);
    ULARGE_INTEGER at{{ft.dwLowDateTime, ft.dwHighDateTime}};
    at.QuadPart += static_cast<ULONGLONG>(seconds) * 10000000ULL;
    ft = {at.LowPart, at.HighPart};
    ::FileTimeToSystemTime(&ft, &t);
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d-%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, sequence % 1000);
    return text;
}

TEST_F(NoteStoreTest, NewIdsNeverNameAnExistingFile) {
    // The ids the next calls would give within the next seconds, planted ahead of them in the notes folder,
    // in the trash, as a pending save and as an earlier build's temporary file.
    ASSERT_TRUE(::CreateDirectoryW(SavingFolder().c_str(), nullptr));
    const std::string probe = NoteStore::NewNoteId();
    const int sequence = std::stoi(probe.substr(15));
    std::set<std::string> planted;
    int n = 0;
    for (int seconds = 0; seconds < 4; ++seconds) {
        for (int k = 1; k <= 5; ++k, ++n) {
            const std::string id = IdAfter(probe, seconds, sequence + k);
            const std::wstring wide(id.begin(), id.end());
            const std::wstring path = (n % 4 == 0)   ? InNotes(wide + L".note")
                                      : (n % 4 == 1) ? InTrash(wide + L".note")
                                      : (n % 4 == 2) ? PendingSave(wide + L".note")
                                                     : InNotes(wide + L".note.tmp");
            ASSERT_TRUE(WriteFileBytes(path, "planted"));
            planted.insert(id);
        }
    }
    for (int i = 0; i < 5; ++i) {
        const std::string id = store_.NewUnusedNoteId();
        EXPECT_EQ(planted.count(id), 0u) << id;
        EXPECT_EQ(id.size(), 18u) << id;
    }
}

// The engine answers for the note files from its index; pending saves are those recovery left in place.
TEST_F(NoteStoreTest, NewIdsFromWhatTheOwnerKnowsNeverNameAKnownFileOrAPendingSave) {
    const std::string probe = NoteStore::NewNoteId();
    const int sequence = std::stoi(probe.substr(15));
    std::set<std::string> known, pending;
    int n = 0;
    for (int seconds = 0; seconds < 4; ++seconds) {
        for (int k = 1; k <= 5; ++k, ++n) {
            const std::string id = IdAfter(probe, seconds, sequence + k);
            if (n % 2 == 0) {
                known.insert(id);
            } else {
                const std::wstring wide(id.begin(), id.end());
                ASSERT_TRUE(WriteFileBytes(InNotes(wide + L".note.tmp"), "planted"));
                pending.insert(id);
            }
        }
    }
    EXPECT_EQ(store_.RecoverTempFiles(), 0);  // no note inside: they stay, and the store knows of them
    int asked = 0;
    const auto noteFileExists = [&](std::string_view id) {
        ++asked;
        return known.count(std::string(id)) != 0;
    };
    for (int i = 0; i < 5; ++i) {
        const std::string id = store_.NewUnusedNoteId(noteFileExists);
        EXPECT_EQ(known.count(id), 0u) << id;
        EXPECT_EQ(pending.count(id), 0u) << id;
    }
    EXPECT_GE(asked, 5);
}

}  // namespace
}  // namespace dj::test
