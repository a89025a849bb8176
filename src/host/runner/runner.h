#pragma once
// The runner part of the web tool host. The command runner: the page's "run" messages become tasks on two
// lanes. The control lane runs its tasks one at a time in arrival order on one long-lived worker; the query
// lane starts each task at once on a thread of its own. Every submitted task gets exactly one result, posted
// to the host window.
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "host/runner/runner_task.h"

namespace dj {

// What every task of this runner carries over from the host.
struct RunnerSetup {
    HWND window = nullptr;   // results go here
    UINT resultMessage = 0;  // as this message, lParam an owned RunResult
    std::wstring directory;  // the executable's folder
    std::wstring cliName;    // the console program of child-process runs
    NativeHookCallback hook = nullptr;
    NativeHookWholeCallback wholeHook = nullptr;
};

// Shared with the runner's threads, which may outlive a call into it.
struct RunnerCore {
    RunnerSetup setup;
    std::atomic<bool> shuttingDown{false};

    std::mutex queueLock;  // guards queue and stopRequested
    std::condition_variable queueSignal;
    std::deque<std::shared_ptr<RunTask>> queue;
    bool stopRequested = false;

    std::mutex tableLock;  // guards running and currentControl
    std::condition_variable controlDone;
    std::map<std::wstring, std::shared_ptr<RunTask>> running;
    std::shared_ptr<RunTask> currentControl;
};

struct RunnerState {
    std::shared_ptr<RunnerCore> core;
    std::thread worker;
};

// Starts the control-lane worker; false when its thread cannot be started.
bool StartRunner(RunnerState& runner, RunnerSetup setup);

// One "run" message: id, argument line, lane text ("query" exactly selects the query lane) and the
// message's time-out (used only from 1 ms to 24 h). UI thread.
void SubmitRun(RunnerState& runner, const std::wstring& id, const std::wstring& args,
               const std::wstring& lane, long long timeoutMs);

// Cancels the executing or queued run with exactly this id; an unknown id is ignored. UI thread.
void CancelRun(RunnerState& runner, const std::wstring& id);

// The close request: from now on runs are answered -4 at once, queued ones too; executing ones are
// cancelled (their own threads answer them). UI thread.
void ShutDownRunner(RunnerState& runner);

// Waits up to limitMs for the executing control-lane task to end; true when none executes any more.
bool WaitForControlTask(RunnerState& runner, unsigned limitMs);

// Ends the worker once its queue is answered; waits 500 ms for an executing control task, else leaves
// the worker behind. After the message loop.
void StopRunner(RunnerState& runner);

// The runner as the host runs it (runner_host.cpp). Its life: started before the message loop, shut down
// by the final close, stopped after the loop; WaitForControlTask is true when no control-lane command is
// executing any more. The page's "run" and "cancel" messages come from the bridge.
struct ToolHost;
void StartRunner(ToolHost& host);
void ShutDownRunner(ToolHost& host);
bool WaitForControlTask(ToolHost& host, unsigned limitMs);
void StopRunner(ToolHost& host);
void SubmitRunMessage(ToolHost& host, std::wstring_view text);
void CancelRunMessage(ToolHost& host, std::wstring_view text);

}  // namespace dj
