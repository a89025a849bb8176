// A stop that arrives while a task runs: the task may wait inside a call to another thread (the engine
// shows the manager window, adds the tray icon), and such a wait lets the stop's close in. The close waits
// for the task's end, so the task never finds its notes and its engine window gone half-way through, and
// the engine still stops, with every note saved.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/engine_ready.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "notewindow/note_window.h"
#include "platform/unique_handle.h"
#include "support/engine_fixture.h"

namespace dj::test {
namespace {

using EngineStop = EngineTest;

// A window on a thread that does not answer until released: a call into it keeps its caller waiting.
class SlowWindow {
  public:
    SlowWindow()
        : created_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = std::thread([this] {
            threadId_ = ::GetCurrentThreadId();
            window_ = ::CreateWindowExW(0, L"STATIC", L"slow", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        ::GetModuleHandleW(nullptr), nullptr);
            ::SetEvent(created_.Get());
            ::WaitForSingleObject(release_.Get(), 20000);
            MSG msg;
            while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
            ::DestroyWindow(window_);
        });
        ::WaitForSingleObject(created_.Get(), 10000);
    }
    ~SlowWindow() {
        Release();
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND Window() const { return window_; }
    void Release() { ::SetEvent(release_.Get()); }

  private:
    UniqueHandle created_;
    UniqueHandle release_;
    std::thread thread_;
    HWND window_ = nullptr;
    std::atomic<DWORD> threadId_{0};
};

TEST_F(EngineStop, AStopDuringATaskWaitsForTheTaskThenClosesAndSaves) {
    PutNote("open", "as stored");
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    HWND engineWindow = EngineWindow();
    ASSERT_NE(engineWindow, nullptr);
    SlowWindow slow;
    ASSERT_NE(slow.Window(), nullptr);

    std::atomic<int> stage{0};  // 1: in the call, 2: back from it with everything in place, 3: not so
    UniqueHandle taskDone(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE doneEvent = taskDone.Get();
    HWND slowWindow = slow.Window();
    const auto result = HandOverToEngine(
        engineWindow,
        [&stage, doneEvent, slowWindow, engineWindow] {
            NoteWindow* note = FindNoteWindow("open");
            if (note) ::SetWindowTextW(note->edit, L"typed while the stop came");
            stage = 1;
            DWORD_PTR ignored = 0;
            // Not SMTO_BLOCK: like SendMessage and ShowWindow to another thread, the wait lets sent messages
            // in.
            ::SendMessageTimeoutW(slowWindow, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &ignored);
            const bool intact = ::IsWindow(engineWindow) && FindNoteWindow("open") != nullptr;
            stage = intact ? 2 : 3;
            ::SetEvent(doneEvent);
        },
        0);
    ASSERT_NE(result, EngineHandOverResult::NotPosted);
    const ULONGLONG inCallBy = ::GetTickCount64() + 20000;
    while (stage.load() == 0 && ::GetTickCount64() < inCallBy) ::Sleep(10);
    ASSERT_EQ(stage.load(), 1);

    std::atomic<bool> stopped{false};
    std::thread stopper([&stopped] {
        StopEngine();
        stopped = true;
    });
    ::Sleep(300);  // the stop's close reaches the engine while the task waits in its call
    slow.Release();
    EXPECT_EQ(::WaitForSingleObject(doneEvent, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    stopper.join();
    EXPECT_EQ(stage.load(), 2) << "the close ran under the task";
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(TheNativeEngine().engineWindow.load(), nullptr) << "the engine stopped after the task";
    EXPECT_FALSE(::IsWindow(engineWindow));
    EXPECT_EQ(Stored("open").body, "typed while the stop came") << "the close saved the note";
}

// A task held in its call for longer than the stop's time-outs keeps the old engine thread alive after
// StopEngine has given up on it (under Wine every activated note window takes 2 s to go). The old thread
// clears the engine window and drops the hand-overs as it ends, so a start beside it lost both; the next
// start waits for that end instead, and the new engine stays in place.
TEST_F(EngineStop, AStartAfterAStopThatOutlastedItsTimeOutsWaitsForTheOldEngine) {
    PutNote("open", "as stored");
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    HWND oldWindow = EngineWindow();
    const DWORD oldThread = TheNativeEngine().threadId.load();
    SlowWindow slow;
    std::atomic<int> stage{0};
    HWND slowWindow = slow.Window();
    ASSERT_NE(HandOverToEngine(
                  oldWindow,
                  [&stage, slowWindow] {
                      stage = 1;
                      DWORD_PTR ignored = 0;
                      ::SendMessageTimeoutW(slowWindow, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored);
                      stage = 2;
                  },
                  0),
              EngineHandOverResult::NotPosted);
    const ULONGLONG inCallBy = ::GetTickCount64() + 20000;
    while (stage.load() == 0 && ::GetTickCount64() < inCallBy) ::Sleep(10);
    ASSERT_EQ(stage.load(), 1);

    StopEngine();
    ASSERT_EQ(stage.load(), 1) << "the old engine is still in its task: the case did not arise";
    ASSERT_TRUE(::IsWindow(oldWindow));

    std::thread releaser([&slow] {
        ::Sleep(500);
        slow.Release();
    });
    const bool started = EnsureEngineThread();
    releaser.join();
    ASSERT_TRUE(started);
    EXPECT_EQ(stage.load(), 2) << "the new engine started before the old one had ended";
    EXPECT_FALSE(::IsWindow(oldWindow));
    HWND newWindow = EngineWindow();
    ASSERT_NE(newWindow, nullptr);
    EXPECT_TRUE(::IsWindow(newWindow));
    auto ranOn = RunOnEngineThreadForAnswer<DWORD>([](DWORD& id) { id = ::GetCurrentThreadId(); }, 20000);
    ASSERT_TRUE(ranOn.has_value()) << "the new engine does not answer";
    EXPECT_NE(*ranOn, oldThread);
    ASSERT_TRUE(Ready());
    EXPECT_EQ(OpenWindowCount(), 1);
    EXPECT_EQ(EngineWindow(), newWindow);
}

}  // namespace
}  // namespace dj::test
