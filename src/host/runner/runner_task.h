#pragma once
// One command run of the page and its one result. A task is shared by the queue or the running table, the
// thread that executes it and its time-out watcher; whichever of completion, cancellation, time-out and
// shutdown posts first decides the result, the others stay silent.
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "host/window/window.h"

namespace dj {

// Runner codes and their fixed outputs.
inline constexpr int kRunCodeFailed = -1;
inline constexpr int kRunCodeCancelled = -2;
inline constexpr int kRunCodeTimedOut = -3;
inline constexpr int kRunCodeShuttingDown = -4;
inline constexpr std::wstring_view kRunPipeFailedText = L"管道创建失败";
inline constexpr std::wstring_view kRunStartFailedPrefix = L"启动失败：同目录找不到 ";
inline constexpr std::wstring_view kRunCancelledText = L"已取消";
inline constexpr std::wstring_view kRunTimedOutText = L"执行超时";
inline constexpr std::wstring_view kRunShuttingDownText = L"正在关闭，命令未执行";
// A run whose thread could not be started still gets its one answer.
inline constexpr std::wstring_view kRunThreadFailedText = L"线程启动失败";

// The longest time-out a run may ask for (24 hours); anything outside 1..this means none.
inline constexpr long long kRunMaxTimeoutMs = 86400000;
// Units of the buffer handed to a hook that only has the fixed-buffer entry.
inline constexpr int kRunHookBufferUnits = 262144;

// Posted to the host window as lParam of its run-result message; the receiver owns and frees it.
struct RunResult {
    std::wstring id;
    std::wstring out;
    int code = 0;
    bool canceled = false;
    bool timeout = false;
};

struct RunTask {
    std::wstring id;
    std::wstring args;
    unsigned timeoutMs = 0;  // 0: none
    bool queryLane = false;
    HWND hostWindow = nullptr;
    UINT resultMessage = 0;
    std::wstring directory;
    std::wstring cliName;
    NativeHookCallback hook = nullptr;
    NativeHookWholeCallback wholeHook = nullptr;  // preferred over hook: the answer arrives whole

    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> resultPosted{false};
    std::mutex lock;           // guards process
    HANDLE process = nullptr;  // the child process while it runs
};

struct RunOutcome {
    int code = kRunCodeFailed;
    std::wstring out;
};

// The time-out a run message asks for, as the runner uses it: 1..24 h, otherwise 0 (none).
unsigned RunTimeoutFromMessage(long long timeoutMs);

// Runs the task's command: through the in-process hook when the task has one, otherwise as a console
// program beside the executable. Blocks; never throws.
RunOutcome ExecuteRunTask(RunTask& task);

// Posts the task's one result to its host window; later calls for the same task do nothing.
void PostRunResult(RunTask& task, int code, std::wstring_view out);

// Sets the task cancelled and ends its child process if one runs.
void CancelTask(RunTask& task);

// Starts the detached watcher that answers the task with the time-out result once timeoutMs has passed.
// False when the thread could not be started (the run then has no time-out).
bool StartTimeoutWatcher(const std::shared_ptr<RunTask>& task);

}  // namespace dj
