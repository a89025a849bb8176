// Local-API requests carried to the engine thread and back, and the events the engine pushes to the page.
#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_api_request.h"
#include "engine/engine_handoff.h"
#include "engine/engine_host_link.h"
#include "engine/engine_messages.h"
#include "engine/engine_ready.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "platform/unique_handle.h"
#include "support/engine_fixture.h"

namespace dj::test {
namespace {

// The test's stand-in for the note command set: echoes the command and where it ran.
std::atomic<int> g_commandRuns{0};
std::atomic<DWORD> g_commandThread{0};
HANDLE g_commandDone = nullptr;

class EngineApi : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Each case counts its own runs of the stand-in, whatever ran before it in this process.
        g_commandRuns = 0;
        g_commandThread = 0;
        g_commandDone = nullptr;
    }
};

void EchoCommand(const ApiEnvelope& request, CommandResult& result) {
    g_commandThread = ::GetCurrentThreadId();
    result.ok = true;
    result.data = "{\"echo\":\"" + request.cmd + "\"}";
    g_commandRuns.fetch_add(1);
    if (g_commandDone) ::SetEvent(g_commandDone);
}

ApiEnvelope Request(const std::string& cmd) {
    ApiEnvelope request;
    request.cmd = cmd;
    return request;
}

TEST_F(EngineApi, RequestRunsOnTheEngineThreadAndAnswers) {
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    CommandResult result;
    ASSERT_TRUE(SendApiRequestToEngine(Request("status"), result, &EchoCommand, kEngineApiTimeoutMs));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.data, "{\"echo\":\"status\"}");
    EXPECT_EQ(g_commandThread.load(), TheNativeEngine().threadId.load());
}

TEST_F(EngineApi, WithoutAnEngineWindowTheAnswerIsNotReady) {
    CommandResult result;
    EXPECT_FALSE(SendApiRequestToEngine(Request("status"), result, &EchoCommand, kEngineApiTimeoutMs));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, "not_ready");
    EXPECT_EQ(result.message, "GUI thread is not available");
    EXPECT_EQ(g_commandRuns.load(), 0);

    // Nor after the engine stopped.
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    StopEngine();
    CommandResult after;
    EXPECT_FALSE(SendApiRequestToEngine(Request("status"), after, &EchoCommand, kEngineApiTimeoutMs));
    EXPECT_EQ(after.code, "not_ready");
}

// The server's thread stops waiting; the request runs later on a copy the call owns, and the sender's
// result, gone by then, is never written.
bool SendAndForget(const std::string& cmd) {
    auto result = std::make_unique<CommandResult>();
    const bool answered = SendApiRequestToEngine(Request(cmd), *result, &EchoCommand, 200);
    EXPECT_EQ(result->code, "ui_timeout");
    EXPECT_EQ(result->message, "GUI thread did not answer the API request");
    EXPECT_FALSE(result->ok);
    return answered;
}

// A task that holds the engine thread from its construction until Release (or its end).
class BusyEngine {
  public:
    BusyEngine() {
        auto release = release_;
        HANDLE busyEvent = busy_.Get();
        blocker_ = std::thread([release, busyEvent] {
            RunOnEngineThread(
                [release, busyEvent] {
                    ::SetEvent(busyEvent);
                    ::WaitForSingleObject(release->Get(), 20000);
                },
                20000);
        });
        busyNow_ = ::WaitForSingleObject(busy_.Get(), 10000) == WAIT_OBJECT_0;
    }
    ~BusyEngine() { Release(); }
    bool Busy() const { return busyNow_; }
    void Release() {
        ::SetEvent(release_->Get());
        if (blocker_.joinable()) blocker_.join();
    }

  private:
    std::shared_ptr<UniqueHandle> release_ =
        std::make_shared<UniqueHandle>(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle busy_{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::thread blocker_;
    bool busyNow_ = false;
};

TEST_F(EngineApi, RequestThatTimesOutRunsLaterOnItsOwnCopy) {
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    UniqueHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_commandDone = done.Get();
    BusyEngine busy;
    ASSERT_TRUE(busy.Busy());
    EXPECT_FALSE(SendAndForget("late"));
    EXPECT_EQ(g_commandRuns.load(), 0);
    busy.Release();
    EXPECT_EQ(::WaitForSingleObject(done.Get(), 10000), WAIT_OBJECT_0) << "it ran after all";
    EXPECT_EQ(g_commandRuns.load(), 1);
    g_commandDone = nullptr;
    // The engine goes on answering.
    CommandResult next;
    EXPECT_TRUE(SendApiRequestToEngine(Request("next"), next, &EchoCommand, kEngineApiTimeoutMs));
    EXPECT_EQ(next.data, "{\"echo\":\"next\"}");
}

// The order commands ran in on the engine thread (written there only, read after every one has answered).
std::vector<std::string> g_ranInOrder;

void RecordingCommand(const ApiEnvelope& request, CommandResult& result) {
    g_ranInOrder.push_back(request.cmd);
    result.ok = true;
}

// Sends the commands one after the other while the engine is busy, each in the queue before the next is
// sent, then lets the engine go: the order they ran in.
std::vector<std::string> RunQueuedBehindABusyEngine(const std::vector<std::string>& sent) {
    g_ranInOrder.clear();
    BusyEngine busy;
    std::vector<std::thread> senders;
    std::atomic<int> answered{0};
    EXPECT_TRUE(busy.Busy());
    if (busy.Busy()) {
        for (const std::string& cmd : sent) {
            // Counted as waiting before it is queued: only the queue tells that the record is in.
            const size_t before = EngineHandOffsQueued();
            senders.emplace_back([cmd, &answered] {
                CommandResult result;
                if (SendApiRequestToEngine(Request(cmd), result, &RecordingCommand, 20000) && result.ok)
                    answered.fetch_add(1);
            });
            const ULONGLONG until = ::GetTickCount64() + 10000;
            while (EngineHandOffsQueued() == before && ::GetTickCount64() < until) ::Sleep(1);
            EXPECT_EQ(EngineHandOffsQueued(), before + 1) << cmd;
        }
    }
    busy.Release();
    for (std::thread& sender : senders) sender.join();
    EXPECT_EQ(answered.load(), static_cast<int>(sent.size()));
    return g_ranInOrder;
}

// Requests queued behind a busy engine: the reads among them run before the changes queued ahead of them,
// oldest first, and the changes keep the order they came in; a stream of reads passes a change 16 times at
// most.
TEST_F(EngineApi, ReadsQueuedBehindChangesRunFirstAndChangesKeepTheirOrder) {
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    const std::vector<std::string> mixed = {"create", "update", "get",    "delete",
                                            "list",   "status", "search", "restore"};
    const std::vector<std::string> readsFirst = {"get",    "list",   "status", "search",
                                                 "create", "update", "delete", "restore"};
    EXPECT_EQ(RunQueuedBehindABusyEngine(mixed), readsFirst);

    std::vector<std::string> stream = {"update"}, passed;
    for (int i = 0; i < 20; ++i) stream.push_back(i % 2 ? "get" : "status");
    passed.assign(stream.begin() + 1, stream.begin() + 17);
    passed.push_back("update");
    passed.insert(passed.end(), stream.begin() + 17, stream.end());
    EXPECT_EQ(RunQueuedBehindABusyEngine(stream), passed);
}

// A sink standing in for the host's: records what reached it and on which thread.
struct SinkRecord {
    std::atomic<int> calls{0};
    std::wstring last;
    DWORD thread = 0;
    UniqueHandle arrived{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

bool RecordingSink(void* context, const wchar_t* json) {
    auto* record = static_cast<SinkRecord*>(context);
    record->last = json;
    record->thread = ::GetCurrentThreadId();
    record->calls.fetch_add(1);
    ::SetEvent(record->arrived.Get());
    return true;
}

TEST_F(EngineApi, ChangeNoticesReachThePageThroughTheSink) {
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    // Without a sink the event is dropped.
    auto dropped = RunOnEngineThreadForAnswer<bool>(
        [](bool& pushed) { pushed = PushEngineEvent(kEngineChangedEvent); }, 20000);
    ASSERT_TRUE(dropped.has_value());
    EXPECT_FALSE(*dropped);

    SinkRecord sink;
    EngineHostLink link;
    link.sink = &RecordingSink;
    link.sinkContext = &sink;
    PublishEngineHostLink(link);
    ::PostMessageW(TheNativeEngine().engineWindow.load(), WM_ENGINE_CHANGED, 0, 0);
    ASSERT_EQ(::WaitForSingleObject(sink.arrived.Get(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(sink.last, L"{\"type\":\"deskjotter\",\"event\":\"changed\"}");
    EXPECT_EQ(sink.thread, TheNativeEngine().threadId.load());

    auto shown = RunOnEngineThreadForAnswer<bool>(
        [](bool& pushed) { pushed = PushEngineEvent(kEngineShowEvent); }, 20000);
    EXPECT_TRUE(shown.value_or(false));
    EXPECT_EQ(sink.last, L"{\"type\":\"deskjotter\",\"event\":\"show\"}");
    StopEngine();
    ClearEngineHostLink();
}

}  // namespace
}  // namespace dj::test
