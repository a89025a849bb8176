#include "host/runner/runner.h"

#include <chrono>
#include <new>

#include "platform/detached_thread.h"

namespace dj {

namespace {

void ControlWorker(std::shared_ptr<RunnerCore> core) {
    for (;;) {
        std::shared_ptr<RunTask> task;
        {
            std::unique_lock<std::mutex> guard(core->queueLock);
            core->queueSignal.wait(guard, [&] { return !core->queue.empty() || core->stopRequested; });
            if (core->queue.empty()) return;  // stop requested and nothing left to answer
            task = std::move(core->queue.front());
            core->queue.pop_front();
        }
        if (core->shuttingDown.load() || task->cancelled.load()) {
            PostRunResult(*task, kRunCodeCancelled, kRunCancelledText);
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(core->tableLock);
            core->running[task->id] = task;
            core->currentControl = task;
        }
        if (task->timeoutMs != 0) StartTimeoutWatcher(task);
        RunOutcome outcome = ExecuteRunTask(*task);
        task->finished.store(true);
        {
            std::lock_guard<std::mutex> guard(core->tableLock);
            auto found = core->running.find(task->id);
            if (found != core->running.end() && found->second == task) core->running.erase(found);
            if (core->currentControl == task) core->currentControl.reset();
        }
        core->controlDone.notify_all();
        if (task->cancelled.load()) {
            PostRunResult(*task, kRunCodeCancelled, kRunCancelledText);
        } else {
            PostRunResult(*task, outcome.code, outcome.out);
        }
    }
}

void QueryThread(std::shared_ptr<RunnerCore> core, std::shared_ptr<RunTask> task) {
    if (core->shuttingDown.load() || task->cancelled.load()) {
        PostRunResult(*task, kRunCodeCancelled, kRunCancelledText);
    } else {
        if (task->timeoutMs != 0) StartTimeoutWatcher(task);
        RunOutcome outcome = ExecuteRunTask(*task);
        task->finished.store(true);
        if (task->cancelled.load()) {
            PostRunResult(*task, kRunCodeCancelled, kRunCancelledText);
        } else {
            PostRunResult(*task, outcome.code, outcome.out);
        }
    }
    // The table entry goes last, so a cancel always finds a task that has not answered yet.
    std::lock_guard<std::mutex> guard(core->tableLock);
    auto found = core->running.find(task->id);
    if (found != core->running.end() && found->second == task) core->running.erase(found);
}

std::shared_ptr<RunTask> MakeTask(const RunnerSetup& setup, const std::wstring& id, const std::wstring& args,
                                  const std::wstring& lane, long long timeoutMs) {
    auto task = std::make_shared<RunTask>();
    task->id = id;
    task->args = args;
    task->timeoutMs = RunTimeoutFromMessage(timeoutMs);
    task->queryLane = lane == L"query";
    task->hostWindow = setup.window;
    task->resultMessage = setup.resultMessage;
    task->directory = setup.directory;
    task->cliName = setup.cliName;
    task->hook = setup.hook;
    task->wholeHook = setup.wholeHook;
    return task;
}

void StartQueryRun(const std::shared_ptr<RunnerCore>& core, const std::shared_ptr<RunTask>& task) {
    {
        std::lock_guard<std::mutex> guard(core->tableLock);
        core->running[task->id] = task;
    }
    bool started = false;
    try {
        started = StartDetachedThread([core, task] { QueryThread(core, task); });
    } catch (const std::bad_alloc&) {
    }
    if (!started) {
        {
            std::lock_guard<std::mutex> guard(core->tableLock);
            auto found = core->running.find(task->id);
            if (found != core->running.end() && found->second == task) core->running.erase(found);
        }
        PostRunResult(*task, kRunCodeFailed, kRunThreadFailedText);
    }
}

}  // namespace

bool StartRunner(RunnerState& runner, RunnerSetup setup) {
    try {
        runner.core = std::make_shared<RunnerCore>();
        runner.core->setup = std::move(setup);
        runner.worker = std::thread(ControlWorker, runner.core);
        return true;
    } catch (...) {
        return false;
    }
}

void SubmitRun(RunnerState& runner, const std::wstring& id, const std::wstring& args,
               const std::wstring& lane, long long timeoutMs) {
    const std::shared_ptr<RunnerCore> core = runner.core;
    if (!core) return;
    std::shared_ptr<RunTask> task;
    try {
        task = MakeTask(core->setup, id, args, lane, timeoutMs);
    } catch (const std::bad_alloc&) {
        return;  // no task, no memory for a result either
    }
    if (core->shuttingDown.load()) {
        PostRunResult(*task, kRunCodeShuttingDown, kRunShuttingDownText);
        return;
    }
    if (task->queryLane) {
        StartQueryRun(core, task);
        return;
    }
    // Without a worker (it could not start) nothing would ever answer a queued task.
    if (!runner.worker.joinable()) {
        PostRunResult(*task, kRunCodeFailed, kRunThreadFailedText);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(core->queueLock);
        core->queue.push_back(task);
    }
    core->queueSignal.notify_one();
}

void CancelRun(RunnerState& runner, const std::wstring& id) {
    const std::shared_ptr<RunnerCore> core = runner.core;
    if (!core) return;
    std::shared_ptr<RunTask> task;
    {
        std::lock_guard<std::mutex> guard(core->tableLock);
        auto found = core->running.find(id);
        if (found != core->running.end()) task = found->second;
    }
    if (!task) {
        std::lock_guard<std::mutex> guard(core->queueLock);
        for (const auto& queued : core->queue) {
            if (queued->id == id) {
                task = queued;
                break;
            }
        }
    }
    if (!task) return;
    CancelTask(*task);
    PostRunResult(*task, kRunCodeCancelled, kRunCancelledText);
}

void ShutDownRunner(RunnerState& runner) {
    const std::shared_ptr<RunnerCore> core = runner.core;
    if (!core) return;
    core->shuttingDown.store(true);
    std::deque<std::shared_ptr<RunTask>> pending;
    {
        std::lock_guard<std::mutex> guard(core->queueLock);
        pending.swap(core->queue);
    }
    for (const auto& task : pending) {
        task->cancelled.store(true);
        PostRunResult(*task, kRunCodeShuttingDown, kRunShuttingDownText);
    }
    std::map<std::wstring, std::shared_ptr<RunTask>> running;
    {
        std::lock_guard<std::mutex> guard(core->tableLock);
        running = core->running;
    }
    for (const auto& entry : running) CancelTask(*entry.second);
}

bool WaitForControlTask(RunnerState& runner, unsigned limitMs) {
    const std::shared_ptr<RunnerCore> core = runner.core;
    if (!core) return true;
    std::unique_lock<std::mutex> guard(core->tableLock);
    return core->controlDone.wait_for(guard, std::chrono::milliseconds(limitMs),
                                      [&] { return core->currentControl == nullptr; });
}

void StopRunner(RunnerState& runner) {
    const std::shared_ptr<RunnerCore> core = runner.core;
    if (!core) return;
    {
        std::lock_guard<std::mutex> guard(core->queueLock);
        core->stopRequested = true;
    }
    core->queueSignal.notify_all();
    if (!runner.worker.joinable()) return;
    if (WaitForControlTask(runner, 500)) {
        runner.worker.join();
    } else {
        runner.worker.detach();  // the process ends without it; it holds its own share of the core
    }
}

}  // namespace dj
