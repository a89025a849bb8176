// The program's end: the engine saves every note window and removes what would outlive the process (the
// tray icon, the hotkeys, the local API), and leaves the windows to the process's end.
#include <windows.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "engine/engine_api_server.h"
#include "engine/engine_exit.h"
#include "engine/engine_ready.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "notewindow/note_window.h"
#include "support/engine_fixture.h"

namespace dj::test {
namespace {

using EngineProcessEnd = EngineTest;

void Type(const char* id, const wchar_t* text) {
    ASSERT_TRUE(RunOnEngineThread([id, text] { ::SetWindowTextW(FindNoteWindow(id)->edit, text); }, 20000));
}

struct Installed {
    bool trayIcon = false;
    size_t hotkeys = 0;
    bool apiServer = false;
};

Installed WhatIsInstalled() {
    auto answer = RunOnEngineThreadForAnswer<Installed>(
        [](Installed& installed) {
            installed.trayIcon = TheNativeEngine().trayIconAdded;
            installed.hotkeys = TheNativeEngine().hotkeys.size();
            installed.apiServer = EngineApiServer().Running();
        },
        20000);
    return answer.value_or(Installed{true, 1, true});
}

TEST_F(EngineProcessEnd, SavesEveryWindowAndRemovesWhatWouldOutliveTheProcess) {
    PutNote("a", "alpha");
    PutNote("b", "beta");
    PutNote("c", "gamma");
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    ASSERT_EQ(OpenWindowCount(), 3);
    const Installed before = WhatIsInstalled();
    ASSERT_TRUE(before.trayIcon);
    ASSERT_TRUE(before.apiServer);
    Type("b", L"beta, typed before the exit");  // its pause timer has not saved it

    EXPECT_TRUE(PrepareEngineForProcessExit(20000));
    EXPECT_EQ(Stored("b").body, "beta, typed before the exit");
    const Installed after = WhatIsInstalled();
    EXPECT_FALSE(after.trayIcon);
    EXPECT_EQ(after.hotkeys, 0u);
    EXPECT_FALSE(after.apiServer);
    EXPECT_EQ(OpenWindowCount(), 3) << "the windows go with the process";
    EXPECT_TRUE(PrepareEngineForProcessExit(0)) << "a second call finds it done";

    // Until the process ends, what is typed is still saved.
    Type("c", L"gamma, typed during the exit");
    ASSERT_TRUE(RunOnEngineThread([] { SaveNoteWindow(*FindNoteWindow("c")); }, 20000));
    EXPECT_EQ(Stored("c").body, "gamma, typed during the exit");
}

TEST_F(EngineProcessEnd, WaitsForABusyEngineAndEveryCallerForTheSameEnd) {
    PutNote("a", "alpha");
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    Type("a", L"alpha, typed");
    // A long command holds the engine thread when the exit comes.
    HWND window = TheNativeEngine().engineWindow.load();
    ASSERT_NE(HandOverToEngine(
                  window, [] { ::Sleep(1500); }, 0),
              EngineHandOverResult::NotPosted);

    EXPECT_FALSE(PrepareEngineForProcessExit(100)) << "not done while the command runs";
    std::atomic<int> other{-1};
    std::thread second([&] { other = PrepareEngineForProcessExit(20000) ? 1 : 0; });
    EXPECT_TRUE(PrepareEngineForProcessExit(20000));
    second.join();
    EXPECT_EQ(other.load(), 1);
    EXPECT_EQ(Stored("a").body, "alpha, typed");
    EXPECT_FALSE(WhatIsInstalled().trayIcon);
}

// Window mode hands the initialisation over at its start, but an exit can come before the engine took it:
// an initialisation after the exit's work would install what nobody removes any more.
TEST_F(EngineProcessEnd, NoInitialisationRunsAfterIt) {
    PutNote("a", "alpha");
    ASSERT_TRUE(EnsureEngineThread());
    EXPECT_TRUE(PrepareEngineForProcessExit(20000));
    EXPECT_FALSE(Ready());
    EXPECT_EQ(OpenWindowCount(), 0);
    const Installed after = WhatIsInstalled();
    EXPECT_FALSE(after.trayIcon);
    EXPECT_FALSE(after.apiServer);
    EXPECT_EQ(Stored("a").body, "alpha") << "the note is as it was";
}

TEST_F(EngineProcessEnd, WithoutAnEngineThereIsNothingToWaitFor) {
    EXPECT_TRUE(PrepareEngineForProcessExit(0));
    EXPECT_EQ(TheNativeEngine().engineWindow.load(), nullptr) << "nothing was started";
}

}  // namespace
}  // namespace dj::test
