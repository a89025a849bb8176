// Which ids may name a note file, the form of new ids, and ids taken from file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notes/note_id.h"

namespace dj {
namespace {

TEST(IsSafeNoteId, RefusesIdsThatCouldLeaveTheFolderOrNameADevice) {
    const struct {
        std::string id;
        bool safe;
    } cases[] = {
        {"20240105093011-007", true},
        {"abc", true},
        {"a b.c~!@#$%^&()[]{};',=+", true},
        {"...", true},
        {"a..b", true},
        {"CONSOLE", true},
        {"COM", true},
        {"COM10", true},
        {"LPTX", true},
        {"", false},
        {".", false},
        {"..", false},
        {"..\\x", false},
        {"a\\b", false},
        {"a/b", false},
        {"../../evil", false},
        {"C:evil", false},
        {"x:stream", false},
        {"tab\there", false},
        {"line\nbreak", false},
        {std::string("nul\0byte", 8), false},
        {"del\x7f", false},
        {"\xE4\xBE\xBF", false},  // 便: outside printable ASCII
        {"CON", false},
        {"con", false},
        {"Nul.txt", false},
        {"aux", false},
        {"PRN", false},
        {"COM1", false},
        {"com9.x", false},
        {"LPT0", false},
        {"conin$", false},
        {"CONOUT$", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafeNoteId(c.id), c.safe) << "id: " << c.id;
    }
}

TEST(FormatNoteId, TimeAndSequenceModuloThousand) {
    EXPECT_EQ(FormatNoteId(2024, 1, 5, 9, 30, 11, 7), "20240105093011-007");
    EXPECT_EQ(FormatNoteId(2024, 12, 31, 23, 59, 59, 1), "20241231235959-001");
    EXPECT_EQ(FormatNoteId(2024, 1, 1, 0, 0, 0, 999), "20240101000000-999");
    EXPECT_EQ(FormatNoteId(2024, 1, 1, 0, 0, 0, 1000), "20240101000000-000");
    EXPECT_EQ(FormatNoteId(2024, 1, 1, 0, 0, 0, 4294967295u), "20240101000000-295");
}

TEST(NoteIdFromFileName, NameWithoutExtensionWhenPrintableAscii) {
    const struct {
        std::wstring name;
        std::string id;
    } cases[] = {
        {L"abc.note", "abc"},       {L"20240105093011-007.note", "20240105093011-007"},
        {L"ABC.NOTE", "ABC"},       {L"a.b.note", "a.b"},
        {L"..note", "."},           {L".note", ""},
        {L"abc.notes", ""},         {L"abc.tmp", ""},
        {L"\x4FBF\x7B3A.note", ""}, {L"caf\x00E9.note", ""},
        {L"x\x007F.note", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoteIdFromFileName(c.name), c.id);
    }
}

TEST(NoteFileNames, OtherProgramsFilesAndSyncEnginesConflictCopies) {
    const struct {
        std::wstring name;
        bool foreign;
        bool conflict;
        std::string original;  // of the id the name stands for
    } cases[] = {
        {L"20240105093011-007.note", false, false, ""},
        {L".syncthing.x.note", true, false, ""},
        {L"~syncthing~x.note", true, false, ""},
        {L"~$x.note", true, false, ""},
        {L"x.sync-conflict-20270101-120500-ABCDEFG.note", false, true, "x"},
        {L"a.b.SYNC-CONFLICT-20270101-120500-ABCDEFG.note", false, true, "a.b"},
        {L"x (Ann's conflicted copy 2027-01-01).note", false, true, "x"},
        {L"x (conflicted copy 2027-01-01 120500).note", false, true, "x"},
        {L"x (Case Conflict).note", false, true, "x"},
        {L"x_conflict-20270101-120500.note", false, true, "x"},
        {L".sync-conflict-20270101-120500-ABCDEFG.note", true, false, ""},  // no original before it
        {L"20240105093011-007-DESKTOP-AB12.note", false, true, "20240105093011-007"},  // OneDrive
        {L"20240105093011-007-\x5F20\x4E09PC.note", false, true, ""},  // OneDrive, non-ASCII PC name
        {L"2024010509301x-007-DESKTOP.note", false, false, ""},        // not an id of the program's form
        {L"20240105093011-007.sync-conflict-20270101-120500-ABCDEFG.note", false, true, "20240105093011-007"},
        {L"conflict notes.note", false, false, ""},
        {L"my conflicted copy.note", false, false, ""},
    };
    for (const auto& c : cases) {
        std::string name;  // ASCII, for the messages
        for (wchar_t unit : c.name) name.push_back(static_cast<char>(unit));
        EXPECT_EQ(IsForeignFileName(c.name), c.foreign) << name;
        EXPECT_EQ(IsSyncConflictFileName(c.name), c.conflict) << name;
        EXPECT_EQ(ConflictOriginalId(NoteIdFromFileName(c.name)), c.original) << name;
    }
}

TEST(ResolveSharedIds, EveryFileKeepsAnIdOfItsOwn) {
    struct File {
        std::string settledId, nameId;
    };
    const struct {
        const char* what;
        std::vector<File> files;  // listing order
        std::vector<std::string> ids;
    } cases[] = {
        {"distinct ids stay", {{"a", "a"}, {"b", "x"}}, {"a", "b"}},
        {"the copy listed first yields to the file named after the id",
         {{"X", "X - Copy"}, {"X", "X"}},
         {"X - Copy", "X"}},
        {"letter case does not tell ids apart", {{"x", "X"}, {"X", "X - Copy"}}, {"x", "X - Copy"}},
        {"with no file named after the id the first listed keeps it", {{"X", "b"}, {"X", "a"}}, {"X", "a"}},
        {"a copy whose name is no usable id is left out", {{"X", "X"}, {"X", "CON"}}, {"X", ""}},
        {"a copy whose name another file already took is left out",
         {{"X", "X"}, {"b", "b"}, {"X", "B"}},
         {"X", "b", ""}},
        {"a later file claiming a renamed copy's id takes its own name",
         {{"X", "X"}, {"X", "c"}, {"c", "d"}},
         {"X", "c", "d"}},
    };
    for (const auto& c : cases) {
        std::vector<ListedIdClaim> claims;
        for (const File& file : c.files) claims.push_back({file.settledId, file.nameId});
        EXPECT_EQ(ResolveSharedIds(claims), c.ids) << c.what;
    }
}

}  // namespace
}  // namespace dj
