#include "engine/engine_exit.h"

#include <mutex>

#include "engine/engine_task.h"
#include "engine/engine_window.h"
#include "engine/native_engine.h"
#include "platform/unique_handle.h"

namespace dj {
namespace {

UniqueHandle DuplicateForWaiting(HANDLE handle) {
    HANDLE copy = nullptr;
    const HANDLE self = ::GetCurrentProcess();
    if (!::DuplicateHandle(self, handle, self, &copy, SYNCHRONIZE, FALSE, 0)) return UniqueHandle();
    return UniqueHandle(copy);
}

}  // namespace

bool PrepareEngineForProcessExit(DWORD timeoutMs) {
    NativeEngine& engine = TheNativeEngine();
    if (OnEngineThread()) return false;
    UniqueHandle prepared;
    UniqueHandle thread;
    {
        std::lock_guard<std::mutex> lock(engine.startLock);
        if (!engine.thread) return true;
        thread = DuplicateForWaiting(engine.thread.Get());
        HWND window = engine.engineWindow.load();
        if (!engine.exitPrepared && window) {
            engine.exitPrepared.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
            if (!engine.exitPrepared) return false;
            // The event lives until the thread has ended, so a late run of the work still finds it.
            const HANDLE event = engine.exitPrepared.Get();
            const auto work = [event] {
                PrepareEngineWindowForProcessExit(TheNativeEngine());
                ::SetEvent(event);
            };
            if (HandOverToEngine(window, work, 0) == EngineHandOverResult::NotPosted) {
                engine.exitPrepared.Reset();
                return false;
            }
        }
        if (engine.exitPrepared) prepared = DuplicateForWaiting(engine.exitPrepared.Get());
    }
    // A thread that ends instead (its window closed by a stop, or gone before the work's turn) has closed
    // every note window, and a close saves.
    HANDLE waits[2];
    DWORD count = 0;
    if (thread) waits[count++] = thread.Get();
    if (prepared) waits[count++] = prepared.Get();
    if (count == 0) return false;
    const DWORD result = ::WaitForMultipleObjects(count, waits, FALSE, timeoutMs);
    return result < WAIT_OBJECT_0 + count;
}

void PrepareEngineForProcessExitHook() {
    PrepareEngineForProcessExit(kEngineCloseTimeoutMs + kEngineThreadExitTimeoutMs);
}

}  // namespace dj
