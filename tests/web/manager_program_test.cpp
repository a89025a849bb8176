// The manager page in the real program: a copy of Deskjotter.exe in window mode under Wine with the browser
// backend, watched from outside. The capture shows the page's regions and the stored notes' cards; a note
// typed into the editor becomes a note window and a file with the exact text; a change made through the
// API shows in the manager without a click.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "notes/folder_list.h"
#include "notes/note_format.h"
#include "notes/note_record.h"
#include "platform/text_convert.h"
#include "support/child_process.h"
#include "support/screen_pixels.h"
#include "support/synthetic_input.h"
#include "support/temp_folder.h"
#include "support/test_note.h"
#include "support/test_paths.h"
#include "support/wait_until.h"
#include "support/window_finder.h"

namespace dj::test {
namespace {

constexpr wchar_t kToolName[] = L"DjManagerPage";
constexpr UINT kHostExit = WM_APP + 7;  // the tray's exit: the host's final close

BOOL CALLBACK FirstVisibleChild(HWND window, LPARAM context) {
    if (!::IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(context) = window;
    return FALSE;
}

// The program's page gets a moment after each key, character and click, as a person's hand would give it.
constexpr DWORD kKeyPauseMs = 60;
constexpr DWORD kCharacterPauseMs = 15;

std::string ColorName(COLORREF c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

NoteRecord SeedNote(const char* id, const char* body, const char* folder, COLORREF color, int x) {
    // Below the manager window, so that no note window covers the page in the captures.
    NoteRecord note = TestNote(id, body, {x, 880, 200, 120}, folder);
    note.color = color;
    note.top = false;
    note.created = "2024-12-01T09:30:00";
    note.modified = "2024-12-01T09:30:00";
    return note;
}

// A copy of the program under a name of its own (its own mutex, window class, settings and web folders),
// with its notes folder beside it.
class ManagerProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        exe_ = folder_.Child(std::wstring(kToolName) + L".exe");
        ASSERT_TRUE(::CopyFileW(AppExePath().c_str(), exe_.c_str(), FALSE));
        ::RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey().c_str());
        ASSERT_TRUE(::CreateDirectoryW(folder_.Child(L"notes").c_str(), nullptr));
    }

    void TearDown() override {
        if (process_) {
            if (window_) ::PostMessageW(window_, kHostExit, 0, 0);
            if (::WaitForSingleObject(process_, 20000) == WAIT_TIMEOUT) {
                ADD_FAILURE() << "the program did not end after its exit message";
                ::TerminateProcess(process_, 99);
                ::WaitForSingleObject(process_, 10000);
            }
            ::CloseHandle(process_);
        }
        ::RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey().c_str());
        ::RegDeleteKeyW(HKEY_CURRENT_USER, SettingsKey().c_str());
        wchar_t base[MAX_PATH] = {};
        ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base);
        RemoveTree(std::wstring(base) + L"\\Benchweb\\" + kToolName);
        RemoveTree(std::wstring(base) + L"\\" + kToolName);
    }

    std::wstring SettingsKey() const { return std::wstring(L"Software\\Brindle\\") + kToolName; }
    std::wstring NotePath(const std::string& id) const {
        return folder_.Child(L"notes\\" + Utf8ToWide(id) + L".note");
    }

    void Seed(const NoteRecord& note) { ASSERT_TRUE(WriteFileBytes(NotePath(note.id), SerializeNote(note))); }

    void Start() {
        std::wstring line = L"\"" + exe_ + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(::CreateProcessW(exe_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     folder_.Path().c_str(), &startup, &info));
        ::CloseHandle(info.hThread);
        process_ = info.hProcess;
        processId_ = info.dwProcessId;
        const std::wstring className = std::wstring(L"Skipper.WebView2ToolHost.") + kToolName;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto found = TopWindowsOf(processId_, className);
                window_ = found.empty() ? nullptr : found.front();
                return window_ != nullptr;
            },
            60000))
            << "no manager window";
    }

    // With stored notes the engine's start hides the manager (the notes are on the desktop); the API's show
    // command brings it back, as the hotkey or the tray would.
    void ShowManager(size_t storedNotes) {
        ASSERT_TRUE(WaitUntil(
            [&] { return VisibleTopWindowsOf(processId_, L"DeskjotterNote").size() == storedNotes; }, 90000))
            << "note windows: " << VisibleTopWindowsOf(processId_, L"DeskjotterNote").size();
        const ChildRun show = Api(L"show");
        ASSERT_TRUE(show.started);
        ASSERT_EQ(show.exitCode, 0u) << show.out;
        ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window_) != FALSE; }, 20000))
            << "the manager stayed hidden";
        ::SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::SetForegroundWindow(window_);
        ASSERT_TRUE(WaitUntil(
            [&] {
                page_ = nullptr;
                ::EnumChildWindows(window_, FirstVisibleChild, reinterpret_cast<LPARAM>(&page_));
                return page_ != nullptr;
            },
            30000))
            << "no page view inside the manager window";
        ::GetWindowRect(page_, &pageRect_);
    }

    // A pixel of the page in CSS pixels (zoom 1 at 96 DPI), read from the screen.
    COLORREF PagePixel(int x, int y) const {
        const ScreenCapture capture = CaptureScreen(pageRect_);
        return capture.At(x, y);
    }

    bool WaitForPagePixel(int x, int y, COLORREF color, DWORD timeoutMs) const {
        return WaitUntil([&] { return PagePixel(x, y) == color; }, timeoutMs);
    }

    void ClickPage(int x, int y) { ClickScreen({pageRect_.left + x, pageRect_.top + y}, kKeyPauseMs); }

    std::vector<NoteRecord> StoredNotes() const {
        std::vector<NoteRecord> notes;
        WIN32_FIND_DATAW data{};
        const std::wstring pattern = folder_.Child(L"notes\\*.note");
        HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return notes;
        do {
            const std::string bytes = ReadFileBytes(folder_.Child(std::wstring(L"notes\\") + data.cFileName));
            NoteRecord note;
            if (ParseNote(bytes, note)) notes.push_back(note);
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
        return notes;
    }

    ChildRun Api(const std::wstring& arguments) const {
        ChildOptions options;
        options.workingFolder = folder_.Path();
        options.timeoutMs = 60000;
        return RunChild(L"\"" + exe_ + L"\" --api " + arguments, options);
    }

    TempFolder folder_{L"djmgr"};
    std::wstring exe_;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    HWND window_ = nullptr;
    HWND page_ = nullptr;
    RECT pageRect_{};
};

// Page geometry (CSS pixels): title bar 46 high, sidebar 186 wide, main padded 22 / 26, toolbar 34 high and
// 16 above the grid, so the first card's colour bar (6 high, inside a 1 pixel border) starts at y 119.
constexpr int kCardBarY = 121;
constexpr int kFirstCardX = 300;
constexpr int kSecondCardX = 600;

TEST_F(ManagerProgram, ShowsTheStoredNotesAndFollowsTypedAndApiChanges) {
    Seed(SeedNote("20241201093000-001", "第一条", "", RGB(0xC9, 0xE7, 0xFF), 0));
    Seed(SeedNote("20241201093000-002", "second", "工作", RGB(0xFF, 0xD6, 0xA5), 220));
    Start();
    if (HasFatalFailure()) return;
    ShowManager(2);
    if (HasFatalFailure()) return;

    // The cards of the stored notes, in store order, in their colours; the regions in the dark theme.
    ASSERT_TRUE(WaitForPagePixel(kFirstCardX, kCardBarY, RGB(0xC9, 0xE7, 0xFF), 90000))
        << "first card bar is " << ColorName(PagePixel(kFirstCardX, kCardBarY));
    ASSERT_TRUE(WaitForPagePixel(kSecondCardX, kCardBarY, RGB(0xFF, 0xD6, 0xA5), 10000))
        << "second card bar is " << ColorName(PagePixel(kSecondCardX, kCardBarY));
    const ScreenCapture page = CaptureScreen(pageRect_);
    const int height = pageRect_.bottom - pageRect_.top;
    EXPECT_EQ(ColorName(page.At(420, 8)), "141518") << "title bar";
    EXPECT_EQ(ColorName(page.At(100, height - 80)), "191B1F") << "sidebar";
    EXPECT_EQ(ColorName(page.At(400, height - 60)), "141518") << "main below the cards";
    EXPECT_EQ(ColorName(page.At(186 - 1, height / 2)), "2C3038") << "sidebar border line";
    EXPECT_EQ(ColorName(page.At(kFirstCardX, kCardBarY + 40)), "22252B") << "card face";

    // A note typed into the editor: search box, Tab to "新建便笺", Enter opens the editor on the body.
    ClickPage(260, 68 + 17);
    Tap(VK_TAB, {}, kKeyPauseMs);
    Tap(VK_RETURN, {}, kKeyPauseMs);
    // The editor's dimmed layer darkens the sidebar left of its sheet: only then does typing reach the body.
    ASSERT_TRUE(WaitUntil([&] { return ColorName(PagePixel(20, height - 80)) != "191B1F"; }, 10000))
        << "the editor did not open";
    const std::wstring line1 = L"编辑器 \"引号\" C:\\temp\\";
    const std::wstring line2 = L"\ttab \\\" end\\";
    TypeUnicode(line1, kCharacterPauseMs);
    Tap(VK_RETURN, {}, kKeyPauseMs);
    TypeUnicode(line2, kCharacterPauseMs);
    Tap(VK_RETURN, {VK_CONTROL}, kKeyPauseMs);
    const std::string typed = WideToUtf8(line1 + L"\n" + line2);

    std::vector<NoteRecord> stored;
    ASSERT_TRUE(WaitUntil(
        [&] {
            stored = StoredNotes();
            return stored.size() == 3;
        },
        30000))
        << "notes stored: " << stored.size();
    const NoteRecord* created = nullptr;
    for (const NoteRecord& note : stored)
        if (note.id.rfind("20241201093000-", 0) != 0) created = &note;
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->body, typed);
    EXPECT_EQ(created->folder, "");
    EXPECT_EQ(created->color, RGB(0xFF, 0xF2, 0xA8));
    EXPECT_EQ(created->x, 180);
    EXPECT_EQ(created->alpha, 235);
    // Its note window is on the desktop beside the two stored ones.
    EXPECT_TRUE(
        WaitUntil([&] { return VisibleTopWindowsOf(processId_, L"DeskjotterNote").size() == 3; }, 20000))
        << "note windows: " << VisibleTopWindowsOf(processId_, L"DeskjotterNote").size();

    // A change through the API shows without a click (the engine's changed event refreshes the page).
    const ChildRun update = Api(L"update --id 20241201093000-001 --color FF0000");
    ASSERT_TRUE(update.started);
    EXPECT_EQ(update.exitCode, 0u) << update.out;
    EXPECT_TRUE(WaitForPagePixel(kFirstCardX, kCardBarY, RGB(0xFF, 0x00, 0x00), 20000))
        << "first card bar is " << ColorName(PagePixel(kFirstCardX, kCardBarY));
}

// The registry's folder list, as stored: under the program's own settings key, whatever the copy is called.
std::wstring StoredFolders() {
    wchar_t value[256] = {};
    DWORD size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, kSettingsKeyPath, L"Folders", RRF_RT_REG_SZ, nullptr, value,
                       &size) != ERROR_SUCCESS) {
        return L"?";
    }
    return value;
}

// The folder list's rows (CSS pixels): below the title bar and the 42 high heading, 32 high each.
constexpr int kFolderRowX = 60;
constexpr int kThirdFolderRowY = 46 + 42 + 2 * 32 + 16;

TEST_F(ManagerProgram, AFolderRenamedInTheManagerIsRenamedInTheNoteFilesAndTheRegistry) {
    Seed(SeedNote("20241201093000-001", "第一条", "工作", RGB(0xC9, 0xE7, 0xFF), 0));
    Seed(SeedNote("20241201093000-002", "second", "工作", RGB(0xFF, 0xD6, 0xA5), 220));
    Seed(SeedNote("20241201093000-003", "third", "Home", RGB(0xFF, 0xF2, 0xA8), 440));
    // The list of an earlier run would stay in front of the folders that this start merges in.
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKeyPath, L"Folders");
    Start();
    if (HasFatalFailure()) return;
    ShowManager(3);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForPagePixel(kFirstCardX, kCardBarY, RGB(0xC9, 0xE7, 0xFF), 90000))
        << "first card bar is " << ColorName(PagePixel(kFirstCardX, kCardBarY));
    // The start merged the notes' folders into the list.
    ASSERT_TRUE(WaitUntil([&] { return StoredFolders() == L"工作\nHome"; }, 10000))
        << WideToUtf8(StoredFolders());

    // Rows: 全部便笺, 未分类, 工作. A click chooses 工作; F2 asks for the new name with the old one selected.
    ClickPage(kFolderRowX, kThirdFolderRowY);
    Tap(VK_F2, {}, kKeyPauseMs);
    ::Sleep(300);
    TypeUnicode(L"项目 Q1", kCharacterPauseMs);
    Tap(VK_RETURN, {}, kKeyPauseMs);

    auto folderOf = [&](const char* id) {
        NoteRecord note;
        return ParseNote(ReadFileBytes(NotePath(id)), note) ? note.folder : std::string("?");
    };
    EXPECT_TRUE(WaitUntil(
        [&] {
            return folderOf("20241201093000-001") == "项目 Q1" && folderOf("20241201093000-002") == "项目 Q1";
        },
        30000))
        << folderOf("20241201093000-001") << " / " << folderOf("20241201093000-002");
    EXPECT_EQ(folderOf("20241201093000-003"), "Home");
    EXPECT_EQ(StoredFolders(), L"项目 Q1\nHome");
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKeyPath, L"Folders");
}

}  // namespace
}  // namespace dj::test
