// Window mode starts the engine beside the browser, before the manager page's first command: the page's
// "--ui init" must find the same engine and give the same answer whether it comes before, after or while
// the early initialisation runs, and the start rule for the manager window ("with notes it hides, on a
// first run it shows") waits for the host's reveal instead of acting on a window nobody has seen yet.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_host_link.h"
#include "engine/engine_ready.h"
#include "engine/native_engine.h"
#include "engine/show_notes.h"
#include "support/hook_fixture.h"

namespace dj::test {
namespace {

using EarlyStart = HookTest;

// The host's link as window mode publishes it: the manager window exists but is not revealed yet.
void PublishUnrevealed() {
    EngineHostLink link = CurrentEngineHostLink();
    link.revealPending = true;
    PublishEngineHostLink(link);
}

enum class Order { EarlyStartFirst, PageInitFirst, Together };

TEST_F(EarlyStart, PageInitBeforeDuringOrAfterTheEarlyStartGivesTheSameAnswer) {
    for (int i = 0; i < 4; ++i) PutNote("n" + std::to_string(i), "note " + std::to_string(i));
    StartManager(false);
    // A first engine fills in what the written files lack (their time stamps) as its windows close, so
    // the runs below all read the same files. The windows open at the turns after the initialisation: the
    // stop waits for them.
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    for (int i = 0; i < 1000 && OpenWindowCount() < 4; ++i) ::Sleep(20);
    ASSERT_EQ(OpenWindowCount(), 4);
    StopEngine();
    std::string expected;
    for (const Order order : {Order::EarlyStartFirst, Order::PageInitFirst, Order::Together}) {
        SCOPED_TRACE(static_cast<int>(order));
        PublishUnrevealed();
        HookAnswer init;
        if (order == Order::EarlyStartFirst) {
            ASSERT_TRUE(BeginEngineReady());
            init = Ui(L"--ui init");
        } else if (order == Order::PageInitFirst) {
            init = Ui(L"--ui init");
            ASSERT_TRUE(BeginEngineReady());
        } else {
            std::atomic<bool> begun{false};
            std::thread early([&] { begun = BeginEngineReady(); });
            init = Ui(L"--ui init");
            early.join();
            ASSERT_TRUE(begun.load());
        }
        ASSERT_EQ(init.code, 0) << init.text;
        // One window per note, whichever way round: the initialisation ran once.
        EXPECT_EQ(OpenWindowCount(), 4);
        EXPECT_EQ(UiOk(L"--ui state").Get("managerVisible"), J("false"));
        if (expected.empty()) {
            expected = init.text;
            EXPECT_EQ(init.json.Get("managerVisible"), J("false")) << "with notes the manager stays hidden";
        } else {
            EXPECT_EQ(init.text, expected);
        }
        EXPECT_FALSE(ManagerVisible()) << "nothing shown before the reveal";
        EXPECT_EQ(MarkManagerRevealed(), ManagerWish::Hide);
        StopEngine();  // the next order starts from a stopped engine, as a new process would
    }
}

TEST_F(EarlyStart, OnAFirstRunTheRevealShowsTheManagerAndTheWelcomeNoteIsMade) {
    StartManager(false);
    PublishUnrevealed();
    ASSERT_TRUE(BeginEngineReady());
    const Json init = UiOk(L"--ui init");
    EXPECT_EQ(init.Get("managerVisible"), J("true")) << "as it will be once revealed";
    EXPECT_EQ(OpenWindowCount(), 1) << "the welcome note";
    // Made before the reveal, it still keeps clear of the manager that is about to show.
    RECT welcome{}, manager{}, both{};
    ASSERT_TRUE(::GetWindowRect(::FindWindowW(L"DeskjotterNote", nullptr), &welcome));
    ASSERT_TRUE(::GetWindowRect(Manager(), &manager));
    EXPECT_FALSE(::IntersectRect(&both, &welcome, &manager))
        << "welcome " << welcome.left << "," << welcome.top << " manager " << manager.left << ","
        << manager.top << "-" << manager.right << "," << manager.bottom;
    EXPECT_FALSE(ManagerVisible()) << "the host shows it at its reveal, not the engine before";
    EXPECT_EQ(MarkManagerRevealed(), ManagerWish::Show);
    // After the reveal the engine shows and hides the window itself, at once.
    OnEngine([] { ToggleManagerWindow(); });
    EXPECT_TRUE(ManagerVisible()) << "not visible yet (the host does that), so the toggle shows it";
    OnEngine([] { ToggleManagerWindow(); });
    EXPECT_TRUE(ManagerBecomes(false)) << "the hide is left to the manager's thread";
}

TEST_F(EarlyStart, AShowAskedForBeforeTheRevealOutweighsTheStartRule) {
    PutNote("kept", "on the desktop");
    StartManager(false);
    PublishUnrevealed();
    ASSERT_TRUE(EnsureEngineThread());
    OnEngine([] { ShowManager(); });  // the tray or a second start, before the page has painted
    EXPECT_FALSE(ManagerVisible()) << "kept for the reveal";
    ASSERT_TRUE(Ready());
    EXPECT_EQ(UiOk(L"--ui state").Get("managerVisible"), J("true"));
    EXPECT_EQ(MarkManagerRevealed(), ManagerWish::Show);
}

// At thousands of notes the engine reads them after the page has painted: a show the user asked for in
// between outweighs the start rule that comes later.
TEST_F(EarlyStart, AShowAskedForAfterTheRevealOutweighsTheLaterStartRule) {
    PutNote("kept", "on the desktop");
    StartManager(false);  // revealed: the engine shows and hides it itself
    ASSERT_TRUE(EnsureEngineThread());
    OnEngine([] { ShowManager(); });  // Ctrl+Alt+M while the notes are still being read
    ASSERT_TRUE(ManagerBecomes(true));
    ASSERT_TRUE(Ready());
    // Sent after whatever the engine asked of the window, so answered once that has been done.
    ::SendMessageW(Manager(), WM_NULL, 0, 0);
    EXPECT_EQ(UiOk(L"--ui state").Get("managerVisible"), J("true"));
    EXPECT_TRUE(ManagerVisible()) << "the start rule hid the window the user had asked for";
}

TEST_F(EarlyStart, ATogglePendingTheRevealFlipsWhatTheRevealWillDo) {
    PutNote("kept", "on the desktop");
    StartManager(false);
    PublishUnrevealed();
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    EXPECT_EQ(UiOk(L"--ui state").Get("managerVisible"), J("false"));
    OnEngine([] { ToggleManagerWindow(); });
    EXPECT_EQ(UiOk(L"--ui state").Get("managerVisible"), J("true"));
    OnEngine([] { ToggleManagerWindow(); });
    EXPECT_EQ(UiOk(L"--ui state").Get("managerVisible"), J("false"));
    EXPECT_FALSE(ManagerVisible());
    EXPECT_EQ(MarkManagerRevealed(), ManagerWish::Hide);
}

}  // namespace
}  // namespace dj::test
