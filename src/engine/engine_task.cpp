#include "engine/engine_task.h"

#include <atomic>
#include <new>
#include <utility>
#include <vector>

#include "engine/engine_handoff.h"
#include "engine/engine_messages.h"
#include "engine/native_engine.h"

namespace dj {

void ReleaseEngineTask(EngineTask* task) {
    if (task && task->references.fetch_sub(1) == 1) delete task;
}

namespace {
void DropTaskRecord(void* record) {
    DropEngineTask(static_cast<EngineTask*>(record));
}

using AfterAnswer = std::vector<std::function<void()>>;
// The after-answer work of the task running on this thread, if a task is running.
thread_local AfterAnswer* t_afterAnswer = nullptr;

// Events of hand-overs that were answered in time: each one's single signal was taken by its wait, so
// nobody signals it again and the next hand-over can use it. Under Wine making and closing an event costs
// two server calls. A few slots, taken and given back without a lock; events beyond them are closed.
constexpr size_t kSpareDoneEvents = 16;
std::atomic<HANDLE> g_spareDoneEvents[kSpareDoneEvents] = {};

UniqueHandle TakeDoneEvent() {
    for (auto& slot : g_spareDoneEvents) {
        if (slot.load(std::memory_order_relaxed) == nullptr) continue;
        if (HANDLE spare = slot.exchange(nullptr)) return UniqueHandle(spare);
    }
    return UniqueHandle(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

void GiveBackDoneEvent(UniqueHandle event) {
    for (auto& slot : g_spareDoneEvents) {
        HANDLE empty = nullptr;
        if (slot.compare_exchange_strong(empty, event.Get())) {
            event.Release();
            return;
        }
    }
}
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

void RunEngineTask(EngineTask* task) {
    AfterAnswer afterAnswer;
    {
        // A task's work may pump messages and run another task inside it; each keeps its own.
        struct Collecting {
            AfterAnswer* const outer;
            ~Collecting() { t_afterAnswer = outer; }
        } collecting{std::exchange(t_afterAnswer, &afterAnswer)};
        if (task->work) task->work();
    }
    task->ran.store(true);
    ::SetEvent(task->done.Get());
    ReleaseEngineTask(task);
    for (auto& work : afterAnswer) work();
}

void DropEngineTask(EngineTask* task) {
    ::SetEvent(task->done.Get());
    ReleaseEngineTask(task);
}

EngineHandOverResult HandOverToEngine(HWND engineWindow, const std::function<void()>& work, DWORD timeoutMs,
                                      EngineLane lane) {
    EngineTask* task = new (std::nothrow) EngineTask;
    if (!task) return EngineHandOverResult::NotPosted;
    try {
        task->work = work;
    } catch (...) {  // the copy could not be allocated: report, never throw across the hand-over
        ReleaseEngineTask(task);
        return EngineHandOverResult::NotPosted;
    }
    task->done = TakeDoneEvent();
    if (!task->done) {
        ReleaseEngineTask(task);
        return EngineHandOverResult::NotPosted;
    }
    task->references.fetch_add(1);  // the engine's
    if (!PostEngineHandOff(engineWindow, WM_ENGINE_RUN_TASK, task, &DropTaskRecord, lane)) {
        ReleaseEngineTask(task);
        ReleaseEngineTask(task);
        return EngineHandOverResult::NotPosted;
    }
    const bool signalled = ::WaitForSingleObject(task->done.Get(), timeoutMs) == WAIT_OBJECT_0;
    const bool ran = signalled && task->ran.load();
    // The engine is done with the event once it has signalled it; a task not answered in time keeps its own,
    // which a late run may still signal.
    if (signalled) GiveBackDoneEvent(std::move(task->done));
    ReleaseEngineTask(task);
    return ran ? EngineHandOverResult::Ran : EngineHandOverResult::NotRun;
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
