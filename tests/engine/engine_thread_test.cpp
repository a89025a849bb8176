// The engine thread: started by the first command, one thread however many callers race to start it,
// commands on its own thread inline, late commands safe, and a stop that closes and saves every note.
#include <atomic>
#include <barrier>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "engine/engine_exit.h"
#include "engine/engine_host_link.h"
#include "engine/engine_ready.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "notewindow/note_window.h"
#include "platform/unique_handle.h"
#include "support/engine_fixture.h"
#include "support/wait_until.h"
#include "support/window_finder.h"

#include <shellapi.h>

namespace dj::test {
namespace {

using EngineThread = EngineTest;

int EngineWindowsOfThisProcess() {
    return static_cast<int>(TopWindowsOf(::GetCurrentProcessId(), kEngineWindowClass).size());
}

TEST_F(EngineThread, NothingRunsBeforeTheFirstCommand) {
    EXPECT_EQ(TheNativeEngine().engineWindow.load(), nullptr);
    EXPECT_FALSE(RunOnEngineThread([] {}, 1000)) << "no engine, no run";
    EXPECT_EQ(CurrentEngineShutdownHook(), nullptr);
}

TEST_F(EngineThread, FirstCommandStartsAndInitialisesSecondRunsAtOnce) {
    PutNote("one", "first note");
    ASSERT_TRUE(EnsureEngineThread());
    EXPECT_NE(TheNativeEngine().engineWindow.load(), nullptr);
    EXPECT_EQ(CurrentEngineShutdownHook(), &PrepareEngineForProcessExitHook)
        << "the host's close can save the notes from now on";
    const DWORD engineThread = TheNativeEngine().threadId.load();
    EXPECT_NE(engineThread, ::GetCurrentThreadId());

    auto ranOn = RunOnEngineThreadForAnswer<DWORD>([](DWORD& id) { id = ::GetCurrentThreadId(); }, 20000);
    ASSERT_TRUE(ranOn.has_value());
    EXPECT_EQ(*ranOn, engineThread);
    ASSERT_TRUE(Ready());
    EXPECT_EQ(OpenWindowCount(), 1);

    // The second command finds the engine started and initialised: no second thread, no second start.
    PutNote("two", "added after the start", "", true);  // in the trash: no window of its own
    ASSERT_TRUE(EnsureEngineThread());
    EXPECT_EQ(TheNativeEngine().threadId.load(), engineThread);
    ASSERT_TRUE(Ready());
    EXPECT_EQ(OpenWindowCount(), 1) << "initialisation ran once";
    EXPECT_EQ(EngineWindowsOfThisProcess(), 1);
}

TEST_F(EngineThread, CommandIssuedOnTheEngineThreadRunsInline) {
    ASSERT_TRUE(EnsureEngineThread());
    auto order = RunOnEngineThreadForAnswer<std::string>(
        [](std::string& trace) {
            trace += "outer ";
            // Waiting here for a posted task would deadlock the engine; it must run at once.
            const bool ran = RunOnEngineThread([&trace] { trace += "inner "; }, 0);
            trace += ran ? "returned" : "failed";
        },
        20000);
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(*order, "outer inner returned");
}

TEST_F(EngineThread, WorkAfterTheAnswerRunsOnceThePosterHasItAndBeforeTheNextTask) {
    ASSERT_TRUE(EnsureEngineThread());
    struct Shared {
        UniqueHandle answered{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> afterSawTheAnswer{false};
        std::string trace;  // engine thread only
    };
    auto shared = std::make_shared<Shared>();
    // The after-work waits for the poster to have its answer: an answer that waited for the after-work
    // would time out instead.
    ASSERT_TRUE(RunOnEngineThread(
        [shared] {
            shared->trace += "work ";
            RunAfterAnswer([shared] {
                shared->afterSawTheAnswer =
                    ::WaitForSingleObject(shared->answered.Get(), 20000) == WAIT_OBJECT_0;
                shared->trace += "after ";
            });
            shared->trace += "answer ";
        },
        10000));
    ::SetEvent(shared->answered.Get());
    auto trace =
        RunOnEngineThreadForAnswer<std::string>([shared](std::string& out) { out = shared->trace; }, 20000);
    ASSERT_TRUE(trace.has_value());
    EXPECT_EQ(*trace, "work answer after ") << "the next task found the after-work done";
    EXPECT_TRUE(shared->afterSawTheAnswer);

    // Outside a handed-over task there is no answer to wait for: the work runs at once.
    bool ranAtOnce = false;
    RunAfterAnswer([&ranAtOnce] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
}

// The late part of the command owns everything it touches; the caller's frame is long gone when it runs.
struct LateRun {
    UniqueHandle release{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle finished{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> runs{0};
    std::string seen;
};

bool IssueCommandThatTimesOut(const std::shared_ptr<LateRun>& late) {
    std::string callersText = "caller's own text";  // dies with this frame
    auto answer = RunOnEngineThreadForAnswer<std::string>(
        [late, copy = callersText](std::string& out) {
            out = copy + " answered late";
            late->seen = out;
            late->runs.fetch_add(1);
            ::SetEvent(late->finished.Get());
        },
        100);
    return answer.has_value();
}

TEST_F(EngineThread, CommandThatTimesOutStillRunsLaterAndSafely) {
    ASSERT_TRUE(EnsureEngineThread());
    auto late = std::make_shared<LateRun>();
    // Keep the engine busy until the test lets it go.
    auto blocker = std::make_shared<UniqueHandle>(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE started = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread busy([blocker, started] {
        RunOnEngineThread(
            [blocker, started] {
                ::SetEvent(started);
                ::WaitForSingleObject(blocker->Get(), 20000);
            },
            20000);
    });
    ASSERT_EQ(::WaitForSingleObject(started, 10000), WAIT_OBJECT_0);
    EXPECT_FALSE(IssueCommandThatTimesOut(late)) << "the caller stops waiting";
    EXPECT_EQ(late->runs.load(), 0);
    ::SetEvent(blocker->Get());
    // The late run still signals the event of the command that gave up on it, which must not be taken for
    // the answer of this thread's next command.
    auto next = RunOnEngineThreadForAnswer<int>([](int& value) { value = 7; }, 20000);
    ASSERT_TRUE(next.has_value()) << "the next command was answered by its own run";
    EXPECT_EQ(*next, 7);
    ASSERT_EQ(::WaitForSingleObject(late->finished.Get(), 10000), WAIT_OBJECT_0) << "it ran later";
    EXPECT_EQ(late->runs.load(), 1);
    EXPECT_EQ(late->seen, "caller's own text answered late");
    busy.join();
    ::CloseHandle(started);
}

// A poster that gave up leaves its task to the engine: whether the task runs later or goes with the engine
// window before its turn, it ends once, and it lets go of its work (and all that the work holds) then.
TEST_F(EngineThread, ATaskWhosePosterGaveUpEndsOnceAndLetsGoOfItsWork) {
    struct Row {
        const char* name;
        bool closeBeforeItsTurn;
        int runs;
    };
    for (const Row& row : {Row{"runs later", false, 1}, Row{"dropped with the engine window", true, 0}}) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(EnsureEngineThread());
        HWND window = EngineWindow();
        struct Counts {
            std::atomic<int> runs{0};
            std::atomic<int> freed{0};
        };
        struct Held {
            std::shared_ptr<Counts> counts;
            ~Held() { counts->freed.fetch_add(1); }
        };
        auto counts = std::make_shared<Counts>();
        auto release = std::make_shared<UniqueHandle>(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        auto started = std::make_shared<UniqueHandle>(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        const bool close = row.closeBeforeItsTurn;
        std::thread busy([window, release, started, close] {
            RunOnEngineThread(
                [window, release, started, close] {
                    if (close) ::PostMessageW(window, WM_CLOSE, 0, 0);
                    ::SetEvent(started->Get());
                    ::WaitForSingleObject(release->Get(), 20000);
                },
                20000);
        });
        ASSERT_EQ(::WaitForSingleObject(started->Get(), 10000), WAIT_OBJECT_0);
        {
            auto held = std::make_shared<Held>();
            held->counts = counts;
            EXPECT_EQ(HandOverToEngine(
                          window, [held] { held->counts->runs.fetch_add(1); }, 100),
                      EngineHandOverResult::NotRun);
        }
        EXPECT_EQ(counts->freed.load(), 0) << "the queued task still owns its work";
        ::SetEvent(release->Get());
        busy.join();
        EXPECT_TRUE(WaitUntil([&counts] { return counts->freed.load() > 0; }, 10000))
            << "the task let go of its work";
        EXPECT_EQ(counts->runs.load(), row.runs);
        EXPECT_EQ(counts->freed.load(), 1);
        StopEngine();
    }
}

TEST_F(EngineThread, ConcurrentFirstCommandsYieldOneEngineThread) {
    constexpr int kCallers = 8;
    std::barrier start(kCallers);
    std::vector<DWORD> ranOn(kCallers, 0);
    std::vector<int> started(kCallers, 0);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&, i] {
            start.arrive_and_wait();
            started[static_cast<size_t>(i)] = EnsureEngineThread() ? 1 : 0;
            auto id = RunOnEngineThreadForAnswer<DWORD>([](DWORD& t) { t = ::GetCurrentThreadId(); }, 20000);
            ranOn[static_cast<size_t>(i)] = id.value_or(0);
        });
    }
    for (auto& t : callers) t.join();
    for (size_t i = 0; i < started.size(); ++i) {
        EXPECT_EQ(started[i], 1);
        EXPECT_NE(ranOn[i], 0u);
        EXPECT_EQ(ranOn[i], ranOn[0]) << "every command ran on the same thread";
    }
    EXPECT_EQ(ranOn[0], TheNativeEngine().threadId.load());
    EXPECT_EQ(EngineWindowsOfThisProcess(), 1);
}

TEST_F(EngineThread, StopClosesAndSavesEveryNoteAndEndsTheThread) {
    PutNote("a", "alpha");
    PutNote("b", "beta");
    PutNote("c", "gamma");
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    ASSERT_EQ(OpenWindowCount(), 3);
    EXPECT_TRUE(Stored("b").modified.empty()) << "opening does not save";
    // Typed into note b, not yet saved by its pause timer.
    ASSERT_TRUE(RunOnEngineThread(
        [] {
            NoteWindow* b = FindNoteWindow("b");
            ::SetWindowTextW(b->edit, L"beta, edited");
        },
        20000));
    HANDLE thread = nullptr;
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), TheNativeEngine().thread.Get(),
                                  ::GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0));
    HWND window = TheNativeEngine().engineWindow.load();

    StopEngine();
    EXPECT_EQ(::WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "the thread has ended";
    ::CloseHandle(thread);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(TheNativeEngine().engineWindow.load(), nullptr);
    EXPECT_FALSE(TheNativeEngine().thread);
    EXPECT_EQ(Stored("b").body, "beta, edited");
    for (const char* id : {"a", "b", "c"})
        EXPECT_FALSE(Stored(id).modified.empty()) << id << " saved on close";
    EXPECT_TRUE(OpenNoteWindows().empty());
    EXPECT_EQ(TheEngineState().store, nullptr);
    EXPECT_FALSE(TheEngineState().initAttempted);
    EXPECT_FALSE(RunOnEngineThread([] {}, 1000));

    // A later command starts a new engine, which initialises again.
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    EXPECT_EQ(OpenWindowCount(), 3);
}

TEST_F(EngineThread, TasksQueuedBehindTheCloseAreAnsweredNotRun) {
    ASSERT_TRUE(EnsureEngineThread());
    HWND window = TheNativeEngine().engineWindow.load();
    struct Poster {
        std::atomic<bool> ran{false};
        std::atomic<bool> answered{false};
        std::atomic<bool> result{true};
    };
    auto poster = std::make_shared<Poster>();
    // The close and a task reach the queue one after the other: the window is gone before the task's turn.
    ASSERT_TRUE(RunOnEngineThread(
        [window, poster] {
            ::PostMessageW(window, WM_CLOSE, 0, 0);
            std::thread([poster] {
                poster->result = RunOnEngineThread([poster] { poster->ran = true; }, 20000);
                poster->answered = true;
            }).detach();
            ::Sleep(200);  // the detached poster queues its task behind the close meanwhile
        },
        20000));
    for (int i = 0; i < 500 && !poster->answered; ++i) ::Sleep(10);
    EXPECT_TRUE(poster->answered) << "the poster was told well before its 20 s";
    EXPECT_FALSE(poster->result);
    EXPECT_FALSE(poster->ran);
}

}  // namespace
}  // namespace dj::test

namespace dj::test {
namespace {

// What the tray and hotkey steps install on the engine window, its destruction removes, and the engine
// forgets it. (Wine would also drop both with the window; the engine's own record of them is what only
// this code empties.) A combination no other test or program uses keeps the prefix's hotkeys out of the way.
constexpr int kHotkeyId = 3329;
constexpr UINT kModifiers = MOD_CONTROL | MOD_ALT | MOD_SHIFT;
constexpr UINT kKey = VK_F19;

TEST_F(EngineThread, DestroyingTheEngineWindowRemovesItsHotkeysAndTrayIcon) {
    ASSERT_TRUE(EnsureEngineThread());
    HWND window = TheNativeEngine().engineWindow.load();
    auto installed = RunOnEngineThreadForAnswer<std::pair<bool, bool>>(
        [window](std::pair<bool, bool>& done) {
            NativeEngine& engine = TheNativeEngine();
            done.first = ::RegisterHotKey(window, kHotkeyId, kModifiers, kKey) != FALSE;
            engine.hotkeys[kHotkeyId] = done.first;
            NOTIFYICONDATAW icon{};
            icon.cbSize = sizeof(icon);
            icon.hWnd = window;
            icon.uID = 1;
            icon.uFlags = NIF_TIP;
            wcscpy_s(icon.szTip, L"engine test");
            done.second = ::Shell_NotifyIconW(NIM_ADD, &icon) != FALSE;
            engine.trayIconAdded = done.second;
        },
        20000);
    ASSERT_TRUE(installed.has_value());
    ASSERT_TRUE(installed->first) << "the combination is free";
    ASSERT_TRUE(installed->second);
    // Held by the engine, the combination is taken for everyone else.
    HWND other =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(::RegisterHotKey(other, 1, kModifiers, kKey));

    StopEngine();
    EXPECT_TRUE(TheNativeEngine().hotkeys.empty());
    EXPECT_FALSE(TheNativeEngine().trayIconAdded);
    EXPECT_TRUE(::RegisterHotKey(other, 1, kModifiers, kKey)) << "released by the engine";
    ::UnregisterHotKey(other, 1);
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof(icon);
    icon.hWnd = window;
    icon.uID = 1;
    EXPECT_FALSE(::Shell_NotifyIconW(NIM_DELETE, &icon)) << "the icon is gone already";
    ::DestroyWindow(other);
}

}  // namespace
}  // namespace dj::test
