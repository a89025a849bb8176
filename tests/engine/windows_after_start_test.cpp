// At its start the engine answers from the notes it listed and opens their windows afterwards, a few per
// turn: commands on notes whose windows are not open yet work and the windows then show the latest text,
// the user's typing in an open note keeps every character while the others open, and an exit in the
// middle saves everything.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/note_commands.h"
#include "engine/engine_api_request.h"
#include "engine/engine_exit.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "engine/tray_icon.h"
#include "notewindow/note_window.h"
#include "platform/menu_tracking.h"
#include "platform/text_convert.h"
#include "support/hook_fixture.h"
#include "support/synthetic_input.h"
#include "support/test_note.h"
#include "support/wait_until.h"

namespace dj::test {
namespace {

using WindowsAfterStart = HookTest;

std::string Id(int i) {
    return "s" + std::to_string(10000 + i);
}

CommandResult Api(const std::string& cmd, std::initializer_list<std::pair<const char*, std::string>> args) {
    ApiEnvelope request;
    request.cmd = cmd;
    request.args.SetString("cmd", cmd);
    for (const auto& [key, value] : args) request.args.SetString(key, value);
    CommandResult result;
    HandleApiRequest(request, result, nullptr);
    return result;
}

// What the note's window shows in its edit, or "-" without a window.
std::string WindowText(const std::string& id) {
    return RunOnEngineThreadForAnswer<std::string>(
               [id](std::string& text) {
                   const NoteWindow* note = FindNoteWindow(id);
                   if (!note) {
                       text = "-";
                       return;
                   }
                   std::wstring shown(static_cast<size_t>(::GetWindowTextLengthW(note->edit)) + 1, L'\0');
                   shown.resize(static_cast<size_t>(
                       ::GetWindowTextW(note->edit, shown.data(), static_cast<int>(shown.size()))));
                   text = WideToUtf8(shown);
               },
               20000)
        .value_or("?");
}

class StartWithNotes : public WindowsAfterStart {
  protected:
    void SetUp() override {
        WindowsAfterStart::SetUp();
        // The API's requests run the note commands, as the program's are.
        SetEngineApiCommand(&RunNoteCommand);
    }
    void PutNotes(int count) {
        for (int i = 0; i < count; ++i) {
            // Spread over the screen, so that every window shows.
            WriteNoteFile(
                TestNote(Id(i), "note " + std::to_string(i), {(i % 20) * 30, (i % 15) * 30, 200, 120}));
        }
    }
};

TEST_F(StartWithNotes, CommandsOnNotesWhoseWindowsAreNotOpenYet) {
    constexpr int kNotes = 300;
    PutNotes(kNotes);
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    // The answers come while the windows are still opening: 300 take seconds under Wine.
    const std::string late = Id(kNotes - 1), trashed = Id(kNotes - 2), opened = Id(kNotes - 3);
    ASSERT_EQ(NoteWindowHandle(late), nullptr) << "the last window is not open yet";
    const CommandResult updated = Api("update", {{"id", late}, {"body", "the latest text"}});
    ASSERT_TRUE(updated.ok) << updated.code << " " << updated.message;
    const CommandResult got = Api("get", {{"id", late}});
    ASSERT_TRUE(got.ok);
    EXPECT_NE(got.data.find("the latest text"), std::string::npos) << got.data;
    const CommandResult status = Api("status", {});
    EXPECT_NE(status.data.find("\"noteCount\":300"), std::string::npos) << status.data;
    EXPECT_TRUE(Api("delete", {{"id", trashed}}).ok);
    const CommandResult open = Api("open", {{"id", opened}});
    EXPECT_NE(open.data.find("\"opened\":true"), std::string::npos) << open.data;
    EXPECT_NE(NoteWindowHandle(opened), nullptr) << "an open command opens its window at once";

    ASSERT_TRUE(WaitUntil([&] { return OpenWindowCount() == kNotes - 1; }, 120000)) << OpenWindowCount();
    ::Sleep(500);  // nothing more comes
    const std::vector<std::string> ids = OpenWindowIds();
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "one window per note";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), trashed), 0) << "the trashed note opens no window";
    EXPECT_EQ(WindowText(late), "the latest text");
    EXPECT_EQ(Stored(late).body, "the latest text") << "its window saved nothing older over it";
    EXPECT_TRUE(NoteFileExists(trashed, true));
}

// 显示所有便笺 while a large store is coming to the desktop: the windows waiting for their turns keep them
// (all at once would hold the engine for minutes at 10,000 notes), and each note still gets one window.
TEST_F(StartWithNotes, ShowAllWhileWindowsOpenLeavesTheWaitingOnesToTheirTurns) {
    constexpr int kNotes = 300;
    PutNotes(kNotes);
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    int openAfterShowAll = 0;
    OnEngine([&] {
        RunTrayMenuCommand(kTrayShowAllNotes);
        openAfterShowAll = static_cast<int>(OpenNoteWindows().size());
    });
    EXPECT_LT(openAfterShowAll, kNotes) << "every window was opened inside the command";
    ASSERT_TRUE(WaitUntil([&] { return OpenWindowCount() == kNotes; }, 120000)) << OpenWindowCount();
    ::Sleep(500);  // nothing more comes
    const std::vector<std::string> ids = OpenWindowIds();
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "one window per note";
    EXPECT_EQ(ids.size(), static_cast<size_t>(kNotes));
}

TEST_F(StartWithNotes, TypingInAnOpenNoteKeepsEveryCharacterWhileAThousandWindowsOpen) {
    constexpr int kNotes = 1000;
    PutNote("a-typed", "start");  // listed first, so its window opens first
    PutNotes(kNotes - 1);
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    // The first note listed opens in the first turn; the user clicks into it and types at its end.
    ASSERT_TRUE(WaitUntil([&] { return NoteWindowHandle("a-typed") != nullptr; }, 20000));
    ASSERT_TRUE(RunOnEngineThread(
        [] {
            NoteWindow* note = FindNoteWindow("a-typed");
            ::SetForegroundWindow(note->window);
            ::SetFocus(note->edit);
            ::SendMessageW(note->edit, EM_SETSEL, 5, 5);
        },
        20000));
    std::wstring typed;
    for (int burst = 0; burst < 40 && OpenWindowCount() < kNotes; ++burst) {
        std::wstring word = L" w" + std::to_wstring(burst);
        TypeUnicode(word, 5);
        typed += word;
        ::Sleep(100);
    }
    ASSERT_FALSE(typed.empty());
    ASSERT_TRUE(WaitUntil([&] { return OpenWindowCount() == kNotes; }, 240000)) << OpenWindowCount();
    const std::string expected = "start" + WideToUtf8(typed);
    EXPECT_TRUE(WaitUntil([&] { return WindowText("a-typed") == expected; }, 10000)) << WindowText("a-typed");
    EXPECT_EQ(::GetForegroundWindow(), NoteWindowHandle("a-typed")) << "no opening window took the keyboard";
}

// A note that came up over the tray's or a note's menu would cover the item the user is about to click.
TEST_F(StartWithNotes, NoWindowOpensWhileAMenuOfOursIsOpen) {
    constexpr int kNotes = 200;
    PutNotes(kNotes);
    // As TrackMenuForCommand counts the menu it shows; closed also when an assertion ends the case.
    struct MenuOpen {
        bool open = true;
        MenuOpen() { ++TrackedMenuCount(); }
        ~MenuOpen() { Close(); }
        void Close() {
            if (open) --TrackedMenuCount();
            open = false;
        }
    } menu;
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    const int whileOpen = OpenWindowCount();
    ::Sleep(1000);
    EXPECT_EQ(OpenWindowCount(), whileOpen) << "windows opened under the menu";
    EXPECT_TRUE(Api("status", {}).ok) << "commands are answered meanwhile";
    menu.Close();
    EXPECT_TRUE(WaitUntil([&] { return OpenWindowCount() == kNotes; }, 120000)) << OpenWindowCount();
}

// The exit at the store sizes users keep: with 10,000 notes most windows are still to open for minutes. It
// ends within the host's own wait for the engine, which is what lets the process end with everything saved.
class AnExitWhileWindowsAreOpening : public StartWithNotes, public ::testing::WithParamInterface<int> {};

TEST_P(AnExitWhileWindowsAreOpening, SavesEverything) {
    const int notes = GetParam();
    PutNotes(notes);
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    const std::string early = Id(0), late = Id(notes - 1);
    ASSERT_TRUE(WaitUntil([&] { return NoteWindowHandle(early) != nullptr; }, 20000));
    ASSERT_TRUE(
        RunOnEngineThread([early] { ::SetWindowTextW(FindNoteWindow(early)->edit, L"typed"); }, 20000));
    ASSERT_TRUE(Api("update", {{"id", late}, {"body", "updated before its window"}}).ok);
    ASSERT_LT(OpenWindowCount(), notes);

    EXPECT_TRUE(PrepareEngineForProcessExit(kEngineCloseTimeoutMs + kEngineThreadExitTimeoutMs))
        << "not done within the host's wait";
    const int openAtExit = OpenWindowCount();
    EXPECT_LT(openAtExit, notes) << "the exit does not wait for every window";
    EXPECT_EQ(Stored(early).body, "typed");
    EXPECT_EQ(Stored(late).body, "updated before its window");
    ::Sleep(500);
    EXPECT_EQ(OpenWindowCount(), openAtExit) << "no window opens after the exit's work";
    for (int i = 1; i < notes - 1; ++i) ASSERT_EQ(Stored(Id(i)).body, "note " + std::to_string(i)) << i;
}

INSTANTIATE_TEST_SUITE_P(StartWithNotes, AnExitWhileWindowsAreOpening, ::testing::Values(400, 10000),
                         [](const ::testing::TestParamInfo<int>& size) {
                             return std::to_string(size.param) + "Notes";
                         });

}  // namespace
}  // namespace dj::test
