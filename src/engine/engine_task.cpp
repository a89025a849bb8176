#include "engine/engine_task.h"

#include <utility>
#include <vector>

#include "engine/engine_handoff.h"
#include "engine/engine_messages.h"
#include "engine/native_engine.h"

namespace dj {
namespace {

// Holds a slim lock for one scope.
class ExclusiveHold {
  public:
    explicit ExclusiveHold(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
    ~ExclusiveHold() { ::ReleaseSRWLockExclusive(&lock_); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

  private:
    SRWLOCK& lock_;
};

// What a poster and its task share: whether the task has ended, and whether its work ran. A slim lock and a
// condition variable rather than an event: under Wine each event made and closed costs wineserver calls,
// while these wait in the process (a hand-over round trip took 0.021 ms against 0.046 ms with a reused
// event and 0.061 ms with a new one), and they own no handle that could leak.
struct Completion {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE ended = CONDITION_VARIABLE_INIT;
    bool done = false;  // under lock
    bool ran = false;   // under lock

    // The first end counts: a task that ran is not told "not run" again as it goes.
    void End(bool workRan) {
        {
            ExclusiveHold hold(lock);
            if (done) return;
            done = true;
            ran = workRan;
        }
        ::WakeAllConditionVariable(&ended);
    }

    // True when the task ended within timeoutMs and its work ran.
    bool WaitRan(DWORD timeoutMs) {
        const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
        ExclusiveHold hold(lock);
        while (!done) {
            DWORD left = INFINITE;
            if (timeoutMs != INFINITE) {
                const ULONGLONG now = ::GetTickCount64();
                if (now >= deadline) return false;
                left = static_cast<DWORD>(deadline - now);
            }
            // Wakes may come early or without cause: the loop checks the end again either way.
            ::SleepConditionVariableSRW(&ended, &lock, left, 0);
        }
        return ran;
    }
};

struct EngineTask {
    std::function<void()> work;
    std::shared_ptr<Completion> completion;

    EngineTask() = default;
    EngineTask(const EngineTask&) = delete;
    EngineTask& operator=(const EngineTask&) = delete;
    // A task that goes without running (its window went before its turn) wakes its poster with "not run"
    // instead of letting it wait out its time-out.
    ~EngineTask() {
        if (completion) completion->End(false);
    }
};

// The queue holds untyped records; a task comes back out of it into one owner.
std::unique_ptr<EngineTask> TaskOf(void* record) {
    return std::unique_ptr<EngineTask>(static_cast<EngineTask*>(record));
}

void DropTask(void* record) {
    TaskOf(record);
}

using AfterAnswer = std::vector<std::function<void()>>;
// The after-answer work of the task running on this thread, if a task is running.
thread_local AfterAnswer* t_afterAnswer = nullptr;

}  // namespace

void RunAfterAnswer(std::function<void()> work) {
    if (!work) return;
    if (t_afterAnswer) {
        try {
            t_afterAnswer->reserve(t_afterAnswer->size() + 1);
            t_afterAnswer->push_back(std::move(work));  // cannot throw with the room reserved
            return;
        } catch (...) {  // no room to keep it: it runs before the answer instead
        }
    }
    work();
}

void RunNextEngineTask() {
    std::unique_ptr<EngineTask> task = TaskOf(TakeNextEngineHandOff());
    if (!task) return;
    AfterAnswer afterAnswer;
    {
        // A task's work may pump messages and run another task inside it; each keeps its own.
        struct Collecting {
            AfterAnswer* const outer;
            ~Collecting() { t_afterAnswer = outer; }
        } collecting{std::exchange(t_afterAnswer, &afterAnswer)};
        if (task->work) task->work();
    }
    task->completion->End(true);
    // The work and what it holds go before the after-answer work runs.
    task.reset();
    for (auto& work : afterAnswer) work();
}

EngineHandOverResult HandOverToEngine(HWND engineWindow, const std::function<void()>& work, DWORD timeoutMs,
                                      EngineLane lane) {
    std::unique_ptr<EngineTask> task;
    std::shared_ptr<Completion> completion;
    try {
        task = std::make_unique<EngineTask>();
        task->work = work;
        completion = std::make_shared<Completion>();
    } catch (...) {  // no memory for the task: report, never throw across the hand-over
        return EngineHandOverResult::NotPosted;
    }
    task->completion = completion;
    // The queue owns the task from here; a post that fails gives it back.
    EngineTask* record = task.release();
    if (!PostEngineHandOff(engineWindow, WM_ENGINE_RUN_TASK, record, &DropTask, lane)) {
        TaskOf(record);
        return EngineHandOverResult::NotPosted;
    }
    return completion->WaitRan(timeoutMs) ? EngineHandOverResult::Ran : EngineHandOverResult::NotRun;
}

bool RunOnEngineThread(const std::function<void()>& work, DWORD timeoutMs) {
    HWND window = TheNativeEngine().engineWindow.load();
    if (!window) return false;
    if (OnEngineThread()) {
        if (work) work();
        return true;
    }
    return HandOverToEngine(window, work, timeoutMs) == EngineHandOverResult::Ran;
}

}  // namespace dj
