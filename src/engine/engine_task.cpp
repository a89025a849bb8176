#include "engine/engine_task.h"

#include <new>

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
}  // namespace

void RunEngineTask(EngineTask* task) {
    if (!TakeEngineHandOff(task)) return;  // not ours to run
    if (task->work) task->work();
    task->ran.store(true);
    ::SetEvent(task->done.Get());
    ReleaseEngineTask(task);
}

void DropEngineTask(EngineTask* task) {
    ::SetEvent(task->done.Get());
    ReleaseEngineTask(task);
}

EngineHandOverResult HandOverToEngine(HWND engineWindow, const std::function<void()>& work, DWORD timeoutMs) {
    EngineTask* task = new (std::nothrow) EngineTask;
    if (!task) return EngineHandOverResult::NotPosted;
    try {
        task->work = work;
    } catch (...) {  // the copy could not be allocated: report, never throw across the hand-over
        ReleaseEngineTask(task);
        return EngineHandOverResult::NotPosted;
    }
    task->done.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!task->done) {
        ReleaseEngineTask(task);
        return EngineHandOverResult::NotPosted;
    }
    task->references.fetch_add(1);  // the engine's
    if (!PostEngineHandOff(engineWindow, WM_ENGINE_RUN_TASK, task, &DropTaskRecord)) {
        ReleaseEngineTask(task);
        ReleaseEngineTask(task);
        return EngineHandOverResult::NotPosted;
    }
    const bool ran = ::WaitForSingleObject(task->done.Get(), timeoutMs) == WAIT_OBJECT_0 && task->ran.load();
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
