#pragma once
// The engine: one thread with one hidden window whose message queue is the only door to the notes. Other
// threads start it (EnsureEngineThread), hand it work (RunOnEngineThread, engine_task.h) and stop it
// (StopEngine). Everything behind the door (engine_state.h) is touched on the engine thread only.
#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/unique_handle.h"

namespace dj {

inline constexpr wchar_t kEngineWindowClass[] = L"Skipper.Deskjotter.Native";
inline constexpr DWORD kEngineStartTimeoutMs = 10000;
inline constexpr DWORD kEngineCloseTimeoutMs = 4000;
inline constexpr DWORD kEngineThreadExitTimeoutMs = 4000;
// How long a process that runs one engine after another waits for a late engine end before it resets.
inline constexpr DWORD kEngineLateEndTimeoutMs = 60000;

// Handles every engine window message that the window procedure does not handle itself.
using EngineMessageHandler = LRESULT (*)(LONG_PTR context, HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam);

struct NativeEngine {
    EngineMessageHandler messageHandler = nullptr;
    LONG_PTR handlerContext = 0;
    std::wstring className;
    std::atomic<HWND> engineWindow{nullptr};  // null while the engine is not running
    UniqueHandle thread;                      // guarded by startLock
    UniqueHandle startEvent;                  // exists only while a start is in progress
    std::atomic<DWORD> threadId{0};
    // Guarded by startLock: StopEngine gave up waiting and the thread may still be closing its windows.
    bool stopOutlasted = false;
    // Guarded by startLock: set (manual reset) once this thread got ready for the process's end
    // (engine_exit.h); exists from the first request for that until the thread has ended.
    UniqueHandle exitPrepared;
    // The tray icon and the hotkeys that are installed; removed when the engine window is destroyed.
    bool trayIconAdded = false;
    std::map<int, bool> hotkeys;  // hotkey id -> registered
    // Engine thread only: tasks running now (a task's call to another thread can let another message in),
    // and a close that came meanwhile and waits for them.
    int tasksRunning = 0;
    bool closeDeferred = false;
    // Two first commands may arrive at the same moment (the command runner's query lanes overlap): the
    // start is serialised so that exactly one engine thread results.
    std::mutex startLock;

    NativeEngine() = default;
    NativeEngine(const NativeEngine&) = delete;
    NativeEngine& operator=(const NativeEngine&) = delete;
    // At process exit a still-running engine is stopped: its note windows close and save.
    ~NativeEngine();
};

NativeEngine& TheNativeEngine();

// Starts the engine thread unless it runs; true when the engine is (or was) started. Any thread.
bool EnsureEngineThread();
// Closes the engine window (its note windows close and save) and waits for the thread, within the close and
// exit time-outs. A thread that outlasts them is kept: no engine starts beside it, and the next
// EnsureEngineThread first waits for its end. Any thread but the engine's own. The program's own end does not
// stop the engine this way but gets it ready for the process's end (engine_exit.h).
void StopEngine();
// Waits for a stopped engine's thread to end; true when no engine thread runs. Any thread but the engine's.
bool WaitForEngineThreadEnd(DWORD timeoutMs);
// Stops the engine, then returns what the process keeps between engine runs to its first state: the
// engine's state, the shutdown hook, the API command, the host link and the notes' locations. For a process
// that runs one engine after another (a test suite in one process); the program runs one engine per process.
// Any thread but the engine's own.
void ResetEngineProcessState();
// True on the engine thread.
bool OnEngineThread();
// The module whose windows the engine and its note windows belong to.
HINSTANCE EngineInstance();

}  // namespace dj
