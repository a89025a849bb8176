#include <algorithm>
#include <memory>
#include <new>

#include "host/runner/runner_task.h"
#include "platform/detached_thread.h"

namespace dj {

void PostRunResult(RunTask& task, int code, std::wstring_view out) {
    if (task.resultPosted.exchange(true)) return;
    if (task.hostWindow == nullptr) return;
    try {
        auto result = std::make_unique<RunResult>();
        result->id = task.id;
        result->out = out;
        result->code = code;
        result->canceled = code == kRunCodeCancelled;
        result->timeout = code == kRunCodeTimedOut;
        if (::PostMessageW(task.hostWindow, task.resultMessage, 0, reinterpret_cast<LPARAM>(result.get()))) {
            result.release();  // the window's thread owns it now
        }
    } catch (const std::bad_alloc&) {
        // Without memory for the record the result is lost, as when the window is gone.
    }
}

void CancelTask(RunTask& task) {
    task.cancelled.store(true);
    std::lock_guard<std::mutex> guard(task.lock);
    if (task.process != nullptr) ::TerminateProcess(task.process, 1);
}

namespace {
// Counts its own sleeps rather than the clock: a machine that stalls the watcher stalls the command too.
void WatchTimeout(std::shared_ptr<RunTask> task) {
    unsigned slept = 0;
    while (!task->finished.load() && !task->cancelled.load() && slept < task->timeoutMs) {
        const unsigned step = std::min(25u, task->timeoutMs - slept);
        ::Sleep(step);
        slept += step;
    }
    if (task->finished.load() || task->cancelled.exchange(true)) return;
    {
        std::lock_guard<std::mutex> guard(task->lock);
        if (task->process != nullptr) ::TerminateProcess(task->process, 1);
    }
    PostRunResult(*task, kRunCodeTimedOut, kRunTimedOutText);
}
}  // namespace

bool StartTimeoutWatcher(const std::shared_ptr<RunTask>& task) {
    try {
        return StartDetachedThread([task] { WatchTimeout(task); });
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace dj
