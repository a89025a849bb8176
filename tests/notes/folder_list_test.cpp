// The folder list against the real registry. Every test uses a key of its own under HKEY_CURRENT_USER, so
// tests running in parallel never meet (the program's own key stays untouched).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "notes/folder_list.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"

namespace dj {
namespace {

using Names = std::vector<std::string>;

class FolderListTest : public ::testing::Test {
  protected:
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, keyPath_.c_str()); }

    void SetValue(DWORD type, const void* data, DWORD bytes) {
        HKEY raw = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                    &raw, nullptr),
                  ERROR_SUCCESS);
        UniqueRegKey key(raw);
        ASSERT_EQ(::RegSetValueExW(key.Get(), L"Folders", 0, type, static_cast<const BYTE*>(data), bytes),
                  ERROR_SUCCESS);
    }
    void SetText(DWORD type, const std::wstring& text) {
        SetValue(type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

    struct Stored {
        bool present = false;
        DWORD type = 0;
        std::wstring data;  // every stored unit, terminating zero included
    };
    Stored Read() const {
        Stored stored;
        wchar_t buffer[512] = {};
        DWORD bytes = sizeof buffer;
        stored.present =
            ::RegGetValueW(HKEY_CURRENT_USER, keyPath_.c_str(), L"Folders", RRF_RT_ANY | RRF_NOEXPAND,
                           &stored.type, buffer, &bytes) == ERROR_SUCCESS;
        stored.data.assign(buffer, bytes / sizeof(wchar_t));
        return stored;
    }

    Names Loaded() {
        FolderList list(keyPath_);
        list.LoadFolders();
        return list.Folders();
    }

    static std::wstring UniqueKey() {
        static std::atomic<unsigned> counter{0};
        return L"Software\\Brindle\\DeskjotterTests\\folders-" + std::to_wstring(::GetCurrentProcessId()) +
               L"-" + std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(counter++);
    }
    const std::wstring keyPath_ = UniqueKey();
};

TEST(FolderListKey, TheProgramUsesItsFixedSettingsKey) {
    EXPECT_EQ(FolderList().KeyPath(), L"Software\\Brindle\\Deskjotter");
}

TEST_F(FolderListTest, MissingKeyOrValueLoadsEmpty) {
    EXPECT_EQ(Loaded(), Names{});
    SetText(REG_SZ, L"x");
    ASSERT_EQ(::RegDeleteKeyValueW(HKEY_CURRENT_USER, keyPath_.c_str(), L"Folders"), ERROR_SUCCESS);
    EXPECT_EQ(Loaded(), Names{});
}

TEST_F(FolderListTest, ValuesOfOtherTypesOrTooShortLoadEmpty) {
    SetText(REG_EXPAND_SZ, L"A\nB");
    EXPECT_EQ(Loaded(), Names{});
    SetValue(REG_MULTI_SZ, L"A\0B\0", 10);
    EXPECT_EQ(Loaded(), Names{});
    SetValue(REG_BINARY, L"A\nB", 8);
    EXPECT_EQ(Loaded(), Names{});
    const DWORD number = 0x41;
    SetValue(REG_DWORD, &number, sizeof number);
    EXPECT_EQ(Loaded(), Names{});
    SetText(REG_SZ, L"");
    EXPECT_EQ(Loaded(), Names{});
    SetValue(REG_SZ, L"A", 1);  // less than one whole unit
    EXPECT_EQ(Loaded(), Names{});
    SetValue(REG_SZ, L"", 0);
    EXPECT_EQ(Loaded(), Names{});
}

TEST_F(FolderListTest, LoadSplitsAtLineFeedsAndKeepsDuplicates) {
    const struct {
        std::wstring stored;
        Names loaded;
    } cases[] = {
        {L"A\nB", {"A", "B"}},
        {L"A\n\nB", {"A", "B"}},
        {L"A\nB\n", {"A", "B"}},
        {L"\n\nA\n\n", {"A"}},
        {L"A\nA\nB\nA", {"A", "A", "B", "A"}},
        {L"A\r\nB", {"A\r", "B"}},
        {L" A \n\x5DE5\x4F5C", {" A ", "\xE5\xB7\xA5\xE4\xBD\x9C"}},  // 工作
    };
    for (const auto& c : cases) {
        SetText(REG_SZ, c.stored);
        EXPECT_EQ(Loaded(), c.loaded);
    }
}

TEST_F(FolderListTest, LoadStopsAtTheFirstZeroAndToleratesAMissingOne) {
    SetValue(REG_SZ, L"A\nB\0C", 12);
    EXPECT_EQ(Loaded(), (Names{"A", "B"}));
    SetValue(REG_SZ, L"AB\nCD", 10);  // no terminating zero stored
    EXPECT_EQ(Loaded(), (Names{"AB", "CD"}));
    SetValue(REG_SZ, L"AB\nCD", 9);  // an odd size: the low byte of the last unit is read into a zeroed unit
    EXPECT_EQ(Loaded(), (Names{"AB", "CD"}));
    SetValue(REG_SZ, L"AB\n\x4F60", 7);  // ... which for a CJK letter gives another letter, not a fault
    EXPECT_EQ(Loaded(), (Names{"AB", "`"}));
}

TEST_F(FolderListTest, LoadReplacesTheList) {
    FolderList list(keyPath_);
    ASSERT_TRUE(list.AddFolder("old"));
    SetText(REG_SZ, L"new");
    list.LoadFolders();
    EXPECT_EQ(list.Folders(), Names{"new"});
    ::RegDeleteTreeW(HKEY_CURRENT_USER, keyPath_.c_str());
    list.LoadFolders();
    EXPECT_EQ(list.Folders(), Names{});
}

TEST_F(FolderListTest, SaveWritesLineFeedJoinedRegSzWithItsZero) {
    FolderList list(keyPath_);
    list.SaveFolders();
    Stored stored = Read();
    ASSERT_TRUE(stored.present);
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored.data, std::wstring(L"\0", 1));

    ASSERT_TRUE(list.AddFolder("A"));
    ASSERT_TRUE(list.AddFolder("\xE5\xB7\xA5\xE4\xBD\x9C"));
    stored = Read();
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored.data, std::wstring(L"A\n\x5DE5\x4F5C\0", 5));
}

TEST_F(FolderListTest, AddFolderRefusesEmptyAndExactDuplicatesOnly) {
    FolderList list(keyPath_);
    EXPECT_FALSE(list.AddFolder(""));
    EXPECT_FALSE(Read().present);  // a refused name writes nothing
    ASSERT_TRUE(list.AddFolder("work"));
    SetText(REG_SZ, L"changed elsewhere");
    EXPECT_FALSE(list.AddFolder("work"));
    EXPECT_EQ(Read().data, std::wstring(L"changed elsewhere\0", 18));
    EXPECT_TRUE(list.AddFolder("Work"));  // letter case counts
    EXPECT_EQ(list.Folders(), (Names{"work", "Work"}));
    EXPECT_EQ(Loaded(), (Names{"work", "Work"}));
}

TEST_F(FolderListTest, ANameWithALineFeedLoadsBackAsTwo) {
    FolderList list(keyPath_);
    ASSERT_TRUE(list.AddFolder("one\ntwo"));
    EXPECT_EQ(Loaded(), (Names{"one", "two"}));
}

TEST_F(FolderListTest, StartUpMergeAddsNoteFoldersAndSavesOnlyWhenItAdded) {
    std::vector<NoteRecord> notes(4);
    notes[0].folder = "A";
    notes[2].folder = "B";
    notes[3].folder = "A";
    FolderList list(keyPath_);
    list.LoadFolders();
    EXPECT_EQ(list.MergeNoteFolders(notes), 2);
    EXPECT_EQ(Read().data, std::wstring(L"A\nB\0", 4));

    // The next start finds every folder listed: nothing is written.
    SetText(REG_SZ, L"B\nA\nA");
    FolderList again(keyPath_);
    again.LoadFolders();
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, keyPath_.c_str(), L"Folders");
    EXPECT_EQ(again.MergeNoteFolders(notes), 0);
    EXPECT_FALSE(Read().present);
    EXPECT_EQ(again.Folders(), (Names{"B", "A", "A"}));
}

}  // namespace
}  // namespace dj
