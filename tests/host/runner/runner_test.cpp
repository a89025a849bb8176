// The command runner with a plain hidden window and hooks of the test's own: lanes, order, cancel,
// time-outs, shutdown, child processes and the one-result rule under load.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/runner/runner.h"
#include "platform/detached_thread.h"
#include "platform/unique_handle.h"
#include "runner_test_window.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace dj {
namespace {

using test::kTestResultMessage;
using test::ResultWindow;

// What the test hooks saw, across threads.
struct HookLog {
    std::mutex lock;
    std::vector<std::wstring> events;  // "start <args>" and "end <args>"
    std::atomic<int> calls{0};
    void Add(const std::wstring& event) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
    }
    std::vector<std::wstring> Events() {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
};
// Lives for the whole program: a hook that a test left sleeping on a detached thread may still write.
HookLog g_logStorage;
HookLog* g_log = &g_logStorage;

// Hook arguments: "<name> <sleep ms> [code]". It answers "done <name>" after the sleep.
struct HookArgs {
    std::wstring name;
    DWORD sleepMs = 0;
    int code = 0;
};
HookArgs ParseArgs(const wchar_t* args) {
    HookArgs parsed;
    wchar_t name[64] = {};
    unsigned long sleep = 0;
    int code = 0;
    const int read = swscanf(args ? args : L"", L"%63ls %lu %d", name, &sleep, &code);
    if (read >= 1) parsed.name = name;
    if (read >= 2) parsed.sleepMs = sleep;
    if (read >= 3) parsed.code = code;
    return parsed;
}

int SleepingHook(const wchar_t* args, wchar_t* out, int capacity) {
    const HookArgs parsed = ParseArgs(args);
    if (g_log) {
        g_log->calls++;
        g_log->Add(L"start " + parsed.name);
    }
    ::Sleep(parsed.sleepMs);
    if (g_log) g_log->Add(L"end " + parsed.name);
    const std::wstring answer = L"done " + parsed.name;
    if (out && capacity > 0) {
        const size_t n = std::min<size_t>(answer.size(), static_cast<size_t>(capacity - 1));
        answer.copy(out, n);
        out[n] = 0;
    }
    return parsed.code;
}

// Answers a text of as many units as the number after "big " asks for, whole.
int BigWholeHook(const wchar_t* args, NativeHookAnswerSink sink, void* context) {
    const size_t units = wcstoul(args + 4, nullptr, 10);
    std::wstring answer(units, L'x');
    answer.front() = L'<';
    answer.back() = L'>';
    sink(context, answer.data(), answer.size());
    return 0;
}

class RunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::lock_guard<std::mutex> guard(log_.lock);
        log_.events.clear();
    }
    void TearDown() override {
        ShutDownRunner(runner_);
        StopRunner(runner_);
        // Hooks still sleeping on detached threads must not write into a test that has gone.
    }
    void Start(NativeHookCallback hook, NativeHookWholeCallback whole = nullptr, std::wstring directory = L"",
               std::wstring cliName = L"") {
        RunnerSetup setup;
        setup.window = window_.Handle();
        setup.resultMessage = kTestResultMessage;
        setup.directory = std::move(directory);
        setup.cliName = std::move(cliName);
        setup.hook = hook;
        setup.wholeHook = whole;
        ASSERT_TRUE(StartRunner(runner_, std::move(setup)));
    }
    const RunResult* ResultOf(const std::wstring& id) const {
        for (const auto& r : window_.Results())
            if (r.id == id) return &r;
        return nullptr;
    }
    size_t CountOf(const std::wstring& id) const {
        size_t n = 0;
        for (const auto& r : window_.Results()) n += r.id == id;
        return n;
    }

    HookLog& log_ = g_logStorage;
    ResultWindow window_;
    RunnerState runner_;
};

TEST_F(RunnerTest, TwoControlRunsRunOneAfterTheOtherAndAnswerInOrder) {
    Start(&SleepingHook);
    SubmitRun(runner_, L"a", L"a 300", L"control", 0);
    SubmitRun(runner_, L"b", L"b 0", L"", 0);
    ASSERT_TRUE(window_.WaitFor(2));
    EXPECT_EQ(window_.Results()[0].id, L"a");
    EXPECT_EQ(window_.Results()[0].out, L"done a");
    EXPECT_EQ(window_.Results()[1].id, L"b");
    const std::vector<std::wstring> expected{L"start a", L"end a", L"start b", L"end b"};
    EXPECT_EQ(log_.Events(), expected);
}

TEST_F(RunnerTest, QueryRunOvertakesSlowControlRun) {
    Start(&SleepingHook);
    SubmitRun(runner_, L"slow", L"slow 1500", L"control", 0);
    ::Sleep(50);
    SubmitRun(runner_, L"q", L"q 0", L"query", 0);
    ASSERT_TRUE(window_.WaitFor(2));
    EXPECT_EQ(window_.Results()[0].id, L"q");
    EXPECT_EQ(window_.Results()[1].id, L"slow");
}

TEST_F(RunnerTest, LaneQueryWithCapitalQIsTheControlLane) {
    Start(&SleepingHook);
    SubmitRun(runner_, L"slow", L"slow 800", L"control", 0);
    SubmitRun(runner_, L"Q", L"Q 0", L"Query", 0);
    ASSERT_TRUE(window_.WaitFor(2));
    EXPECT_EQ(window_.Results()[0].id, L"slow");
    EXPECT_EQ(window_.Results()[1].id, L"Q");
}

TEST_F(RunnerTest, CancelOfQueuedRunAnswersAtOnceAndNeverRunsIt) {
    Start(&SleepingHook);
    SubmitRun(runner_, L"slow", L"slow 1500", L"control", 0);
    SubmitRun(runner_, L"queued", L"queued 0", L"control", 0);
    ::Sleep(100);
    CancelRun(runner_, L"queued");
    ASSERT_TRUE(window_.WaitFor(1, 1000));
    EXPECT_EQ(window_.Results()[0].id, L"queued");
    EXPECT_EQ(window_.Results()[0].code, -2);
    EXPECT_EQ(window_.Results()[0].out, L"已取消");
    EXPECT_TRUE(window_.Results()[0].canceled);
    EXPECT_FALSE(window_.Results()[0].timeout);
    ASSERT_TRUE(window_.WaitFor(2));
    EXPECT_EQ(window_.Results()[1].id, L"slow");
    window_.PumpFor(300);
    EXPECT_EQ(window_.Results().size(), 2u);
    for (const auto& e : log_.Events()) EXPECT_NE(e, L"start queued");
}

TEST_F(RunnerTest, CancelOfExecutingRunAnswersAtOnceAndDiscardsTheHooksAnswer) {
    Start(&SleepingHook);
    SubmitRun(runner_, L"r", L"r 800", L"query", 0);
    ::Sleep(100);
    CancelRun(runner_, L"r");
    ASSERT_TRUE(window_.WaitFor(1, 500));
    EXPECT_EQ(window_.Results()[0].code, -2);
    window_.PumpFor(1200);
    EXPECT_EQ(window_.Results().size(), 1u);
    EXPECT_EQ(log_.Events().back(), L"end r");
}

TEST_F(RunnerTest, CancelOfUnknownIdPostsNothing) {
    Start(&SleepingHook);
    SubmitRun(runner_, L"known", L"known 300", L"control", 0);
    CancelRun(runner_, L"unknown");
    CancelRun(runner_, L"KNOWN");  // ids compare exactly
    ASSERT_TRUE(window_.WaitFor(1));
    window_.PumpFor(300);
    ASSERT_EQ(window_.Results().size(), 1u);
    EXPECT_EQ(window_.Results()[0].code, 0);
    EXPECT_EQ(window_.Results()[0].out, L"done known");
}

TEST_F(RunnerTest, TimeOutOf200MsAnswersBeforeTheSlowHook) {
    Start(&SleepingHook);
    for (const wchar_t* lane : {L"control", L"query"}) {
        const std::wstring id = std::wstring(L"t-") + lane;
        const size_t before = window_.Results().size();
        const ULONGLONG start = ::GetTickCount64();
        SubmitRun(runner_, id, id + L" 1500", lane, 200);
        ASSERT_TRUE(window_.WaitFor(before + 1, 5000)) << lane;
        const RunResult& r = window_.Results()[before];
        EXPECT_EQ(r.id, id);
        EXPECT_EQ(r.code, -3);
        EXPECT_EQ(r.out, L"执行超时");
        EXPECT_TRUE(r.timeout);
        EXPECT_FALSE(r.canceled);
        const ULONGLONG took = window_.Arrivals()[before] - start;
        EXPECT_GE(took, 190u) << lane;
        EXPECT_LT(took, 1300u) << lane;  // well before the hook's 1500 ms
        window_.PumpFor(1700);           // the hook ends; its answer stays unsent
        EXPECT_EQ(CountOf(id), 1u) << lane;
    }
}

TEST_F(RunnerTest, TimeOutsOutOfRangeMeanNone) {
    Start(&SleepingHook);
    const long long cases[] = {0, -1, -200, 86400001, 1LL << 40};
    int n = 0;
    for (long long timeout : cases) {
        const std::wstring id = L"n" + std::to_wstring(n++);
        SubmitRun(runner_, id, id + L" 250", L"query", timeout);
    }
    ASSERT_TRUE(window_.WaitFor(std::size(cases)));
    for (const auto& r : window_.Results()) {
        EXPECT_EQ(r.code, 0) << r.id;
        EXPECT_FALSE(r.timeout) << r.id;
    }
    EXPECT_EQ(RunTimeoutFromMessage(1), 1u);
    EXPECT_EQ(RunTimeoutFromMessage(86400000), 86400000u);
    EXPECT_EQ(RunTimeoutFromMessage(86400001), 0u);
    EXPECT_EQ(RunTimeoutFromMessage(0), 0u);
    EXPECT_EQ(RunTimeoutFromMessage(-5), 0u);
}

TEST_F(RunnerTest, RunsAfterTheCloseRequestAnswerMinusFourAtOnce) {
    Start(&SleepingHook);
    SubmitRun(runner_, L"slow", L"slow 600", L"control", 0);
    SubmitRun(runner_, L"queued", L"queued 0", L"control", 0);
    ::Sleep(100);
    ShutDownRunner(runner_);
    SubmitRun(runner_, L"late", L"late 0", L"control", 0);
    SubmitRun(runner_, L"lateq", L"lateq 0", L"query", 0);
    ASSERT_TRUE(window_.WaitFor(4));
    for (const wchar_t* id : {L"queued", L"late", L"lateq"}) {
        const RunResult* r = ResultOf(id);
        ASSERT_NE(r, nullptr) << id;
        EXPECT_EQ(r->code, -4) << id;
        EXPECT_EQ(r->out, L"正在关闭，命令未执行");
        EXPECT_FALSE(r->canceled);
        EXPECT_FALSE(r->timeout);
    }
    // The executing one is cancelled by the shutdown and answered by its own thread when the hook returns.
    const RunResult* slow = ResultOf(L"slow");
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(slow->code, -2);
    EXPECT_TRUE(WaitForControlTask(runner_, 2000));
    window_.PumpFor(200);
    EXPECT_EQ(window_.Results().size(), 4u);
    for (const auto& e : log_.Events()) EXPECT_EQ(e.find(L"late"), std::wstring::npos) << e;
}

TEST_F(RunnerTest, WaitForControlTaskWaitsForTheExecutingOne) {
    Start(&SleepingHook);
    EXPECT_TRUE(WaitForControlTask(runner_, 0));
    SubmitRun(runner_, L"slow", L"slow 700", L"control", 0);
    ::Sleep(150);
    EXPECT_FALSE(WaitForControlTask(runner_, 100));
    EXPECT_TRUE(WaitForControlTask(runner_, 3000));
    StopRunner(runner_);
    EXPECT_FALSE(runner_.worker.joinable());
}

TEST_F(RunnerTest, WholeHookAnswerIsNeverCut) {
    Start(&SleepingHook, &BigWholeHook);
    SubmitRun(runner_, L"big", L"big 1000000", L"control", 0);
    ASSERT_TRUE(window_.WaitFor(1));
    const RunResult& r = window_.Results()[0];
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(r.out.size(), 1000000u);
    EXPECT_EQ(r.out.front(), L'<');
    EXPECT_EQ(r.out.back(), L'>');
}

TEST_F(RunnerTest, FixedBufferHookStillServesCallersWithoutTheWholeEntry) {
    Start(&SleepingHook);
    SubmitRun(runner_, L"x", L"x 0 2", L"control", 0);
    ASSERT_TRUE(window_.WaitFor(1));
    EXPECT_EQ(window_.Results()[0].code, 2);
    EXPECT_EQ(window_.Results()[0].out, L"done x");
}

TEST_F(RunnerTest, MissingCliProgramAnswersMinusOne) {
    test::TempFolder folder(L"djrun");
    Start(nullptr, nullptr, folder.Path(), L"nothere.exe");
    SubmitRun(runner_, L"m", L"--ui state", L"control", 0);
    ASSERT_TRUE(window_.WaitFor(1));
    EXPECT_EQ(window_.Results()[0].code, -1);
    EXPECT_EQ(window_.Results()[0].out, L"启动失败：同目录找不到 nothere.exe");
    EXPECT_FALSE(window_.Results()[0].canceled);
}

struct ChildCase {
    const char* name;
    const wchar_t* args;
    long long timeoutMs;
    int code;
    std::wstring out;
};

TEST_F(RunnerTest, ChildProcessRunsCollectOutputAndExitCode) {
    Start(nullptr, nullptr, test::BinaryPath(L"bin"), L"runner_child_probe.exe");
    const ChildCase cases[] = {
        {"echo", L"echo 你好", 0, 0, L"你好"},
        {"exit code", L"echo x exit 7", 0, 7, L"x"},
        {"NUL survives", L"nul", 0, 0, std::wstring(L"a\0b", 3)},
        {"output after a pause", L"sleep 300 echo late", 0, 0, L"late"},
        {"large output", L"big", 0, 0, std::wstring(200000, L'z')},
        {"time-out ends the child", L"echo y sleep 20000", 300, -3, L"执行超时"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::wstring id = L"c" + std::to_wstring(n++);
        SubmitRun(runner_, id, c.args, L"query", c.timeoutMs);
    }
    ASSERT_TRUE(window_.WaitFor(std::size(cases), 30000));
    n = 0;
    for (const auto& c : cases) {
        const RunResult* r = ResultOf(L"c" + std::to_wstring(n++));
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->code, c.code) << c.name;
        EXPECT_EQ(r->out, c.out) << c.name;
    }
}

TEST_F(RunnerTest, CancelEndsAChildProcess) {
    Start(nullptr, nullptr, test::BinaryPath(L"bin"), L"runner_child_probe.exe");
    SubmitRun(runner_, L"c", L"sleep 20000", L"control", 0);
    ::Sleep(500);
    const ULONGLONG start = ::GetTickCount64();
    CancelRun(runner_, L"c");
    ASSERT_TRUE(window_.WaitFor(1));
    EXPECT_EQ(window_.Results()[0].code, -2);
    // The worker is free again long before the child would have ended by itself.
    EXPECT_TRUE(WaitForControlTask(runner_, 10000));
    EXPECT_LT(::GetTickCount64() - start, 10000u);
}

int FastHook(const wchar_t* args, wchar_t* out, int capacity) {
    const HookArgs parsed = ParseArgs(args);
    if (parsed.sleepMs) ::Sleep(parsed.sleepMs);
    if (out && capacity > 0) {
        const size_t n = std::min<size_t>(parsed.name.size(), static_cast<size_t>(capacity - 1));
        parsed.name.copy(out, n);
        out[n] = 0;
    }
    return 0;
}

// Thousands of runs on both lanes from several threads, with random time-outs and cancels racing the
// runs: every run gets exactly one result, and a completed run answers its own output.
TEST_F(RunnerTest, StressEveryRunGetsExactlyOneResult) {
    Start(&FastHook);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 750;
    std::vector<std::thread> submitters;
    for (int t = 0; t < kThreads; ++t) {
        submitters.emplace_back([this, t] {
            std::mt19937 random(static_cast<std::mt19937::result_type>(1234 + t));
            for (int i = 0; i < kPerThread; ++i) {
                const std::wstring id = L"s" + std::to_wstring(t) + L"-" + std::to_wstring(i);
                const bool query = random() % 2 == 0;
                const long long timeout = random() % 4 == 0 ? 1 + random() % 8 : 0;
                const unsigned sleep = random() % 4;
                SubmitRun(runner_, id, id + L" " + std::to_wstring(sleep), query ? L"query" : L"control",
                          timeout);
                if (random() % 5 == 0) {
                    const int back = static_cast<int>(random() % 10);
                    CancelRun(runner_,
                              L"s" + std::to_wstring(t) + L"-" + std::to_wstring(std::max(0, i - back)));
                }
            }
        });
    }
    for (auto& s : submitters) s.join();
    constexpr size_t kTotal = kThreads * kPerThread;
    const bool allArrived = window_.WaitFor(kTotal, 90000);
    window_.PumpFor(500);
    std::map<std::wstring, int> seen;
    for (const auto& r : window_.Results()) ++seen[r.id];
    // Naming the unanswered runs tells a late result from a lost one.
    std::string missing;
    for (int t = 0; t < kThreads && missing.size() < 400; ++t)
        for (int i = 0; i < kPerThread; ++i)
            if (!seen.count(L"s" + std::to_wstring(t) + L"-" + std::to_wstring(i)))
                missing += " s" + std::to_string(t) + "-" + std::to_string(i);
    ASSERT_TRUE(allArrived) << window_.Results().size() << " results; unanswered:" << missing;
    ASSERT_EQ(window_.Results().size(), kTotal);
    for (const auto& r : window_.Results()) {
        if (r.code == 0) {
            EXPECT_EQ(r.out, r.id);
        } else {
            EXPECT_TRUE((r.code == -2 && r.canceled && !r.timeout) ||
                        (r.code == -3 && r.timeout && !r.canceled))
                << r.id << " " << r.code;
        }
    }
    EXPECT_EQ(seen.size(), kTotal);
    for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << std::string(id.begin(), id.end());
}

// The query lane and the time-out watchers start a thread per run: a run whose thread never got going
// would never be answered.
TEST(DetachedThread, EveryPieceOfWorkStartedFromSeveralThreadsAtOnceRuns) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1000;
    constexpr int kTotal = kThreads * kPerThread;
    // Shared with work that may outlive a failed test.
    struct Count {
        std::atomic<int> ran{0};
        UniqueHandle all{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    };
    const auto count = std::make_shared<Count>();
    ASSERT_TRUE(count->all);
    std::atomic<int> refused{0};
    std::vector<std::thread> starters;
    for (int t = 0; t < kThreads; ++t) {
        starters.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                const bool started = StartDetachedThread([count] {
                    ::Sleep(1);
                    if (count->ran.fetch_add(1) + 1 == kTotal) ::SetEvent(count->all.Get());
                });
                if (!started) ++refused;
            }
        });
    }
    for (auto& starter : starters) starter.join();
    ASSERT_EQ(refused.load(), 0);
    EXPECT_EQ(::WaitForSingleObject(count->all.Get(), 60000), WAIT_OBJECT_0);
    EXPECT_EQ(count->ran.load(), kTotal);
}

}  // namespace
}  // namespace dj
