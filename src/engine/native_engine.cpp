#include "engine/native_engine.h"

#include "engine/engine_api_request.h"
#include "engine/engine_exit.h"
#include "engine/engine_handoff.h"
#include "engine/engine_host_link.h"
#include "engine/engine_state.h"
#include "engine/engine_window.h"

namespace dj {
namespace {

DWORD WINAPI EngineThreadMain(void* parameter) {
    NativeEngine& engine = *static_cast<NativeEngine*>(parameter);
    // Stored before the window exists, so that OnEngineThread already answers true for messages
    // sent during its creation.
    engine.threadId.store(::GetCurrentThreadId());
    engine.tasksRunning = 0;
    engine.closeDeferred = false;

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = EngineWindowProc;
    wc.hInstance = EngineInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = engine.className.c_str();
    // A class left registered by an earlier engine thread of this process is simply reused.
    ::RegisterClassExW(&wc);

    // The engine pointer travels as the creation parameter; the window procedure picks it up in
    // WM_NCCREATE. The window is never given WS_VISIBLE here.
    HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, engine.className.c_str(), L"", WS_POPUP, 0, 0, 1, 1,
                                    nullptr, nullptr, EngineInstance(), &engine);
    // The event is set on failure too, so the starter need not wait out its time-out; it sees the
    // null window and reports false.
    if (!window) {
        ::SetEvent(engine.startEvent.Get());
        return 1;
    }
    engine.engineWindow.exchange(window);
    ::SetEvent(engine.startEvent.Get());

    MSG msg;
    // Ends on the quit message (0) and also on an error (-1).
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // Cleared before the hand-offs are dropped, so that whoever loads it from here on finds no
    // window.
    engine.engineWindow.exchange(nullptr);
    // Work handed over while the window went never reached its turn: its waiters learn it now.
    DropEngineHandOffs();
    return 0;
}

void ForgetEndedEngineThread(NativeEngine& engine) {
    engine.thread.Reset();
    engine.stopOutlasted = false;
    engine.exitPrepared.Reset();
    engine.engineWindow.exchange(nullptr);
    engine.threadId.store(0);
}

// Under startLock. An engine whose stop outlasted its time-outs may still be closing its windows (under Wine
// with no window manager, each note window that had been activated takes 2 s to go): a new start waits for
// that end first, within its own start bound.
bool AwaitEndOfStoppedEngine(NativeEngine& engine) {
    if (::WaitForSingleObject(engine.thread.Get(), kEngineStartTimeoutMs) != WAIT_OBJECT_0) return false;
    ForgetEndedEngineThread(engine);
    return true;
}

}  // namespace

bool WaitForEngineThreadEnd(DWORD timeoutMs) {
    NativeEngine& engine = TheNativeEngine();
    if (OnEngineThread()) return false;
    std::lock_guard<std::mutex> lock(engine.startLock);
    if (!engine.thread) return true;
    if (::WaitForSingleObject(engine.thread.Get(), timeoutMs) != WAIT_OBJECT_0) return false;
    ForgetEndedEngineThread(engine);
    return true;
}

NativeEngine& TheNativeEngine() {
    static NativeEngine engine;
    return engine;
}

NativeEngine::~NativeEngine() {
    StopEngine();
}

HINSTANCE EngineInstance() {
    return ::GetModuleHandleW(nullptr);
}

bool OnEngineThread() {
    const DWORD id = TheNativeEngine().threadId.load();
    // The id is 0 before the first start and after StopEngine.
    return id != 0 && id == ::GetCurrentThreadId();
}

bool EnsureEngineThread() {
    NativeEngine& engine = TheNativeEngine();
    if (engine.engineWindow.load()) return true;
    SetEngineShutdownHook(&PrepareEngineForProcessExitHook);

    std::lock_guard<std::mutex> lock(engine.startLock);
    // A caller that waited here while another started the engine finds it running.
    if (engine.engineWindow.load()) return true;
    if (engine.thread) {
        // A thread whose window went by other means stays the engine: commands get no answer, as before.
        if (!engine.stopOutlasted) return true;
        if (!AwaitEndOfStoppedEngine(engine)) return false;
    }

    engine.messageHandler = &EngineMessageHandlerProc;
    engine.handlerContext = 0;
    engine.className = kEngineWindowClass;

    engine.startEvent.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!engine.startEvent) return false;
    engine.thread.Reset(::CreateThread(nullptr, 0, &EngineThreadMain, &engine, 0, nullptr));
    if (!engine.thread) {
        engine.startEvent.Reset();
        return false;
    }
    ::WaitForSingleObject(engine.startEvent.Get(), kEngineStartTimeoutMs);
    engine.startEvent.Reset();
    return engine.engineWindow.load() != nullptr;
}

void StopEngine() {
    NativeEngine& engine = TheNativeEngine();
    // The engine thread cannot wait for itself; a stop asked there would only hang for the time-outs.
    if (OnEngineThread()) return;
    std::lock_guard<std::mutex> lock(engine.startLock);
    if (!engine.thread) return;
    HWND window = engine.engineWindow.load();
    if (window && ::IsWindow(window)) {
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kEngineCloseTimeoutMs,
                              &ignored);
    }
    if (::WaitForSingleObject(engine.thread.Get(), kEngineThreadExitTimeoutMs) != WAIT_OBJECT_0) {
        // Still closing its windows. It takes no more commands, but its handle stays: the thread clears the
        // engine's window and drops its hand-overs as it ends, so an engine started beside it would lose
        // both to the old one's exit.
        engine.engineWindow.exchange(nullptr);
        engine.stopOutlasted = true;
        return;
    }
    ForgetEndedEngineThread(engine);
}

void ResetEngineProcessState() {
    if (OnEngineThread()) return;
    StopEngine();
    if (!WaitForEngineThreadEnd(kEngineLateEndTimeoutMs)) {
        // The state below is still the running thread's own; taking it away would pull it from under it.
        return;
    }
    EngineState& state = TheEngineState();
    state.store.reset();
    state.initAttempted = false;
    state.initSucceeded = false;
    state.endingWithProcess = false;
    state.noticeWindow.store(nullptr);
    state.hotkeyNew = state.hotkeyManager = state.hotkeyPaste = false;
    state.folders = FolderList();
    SetEngineShutdownHook(nullptr);
    SetEngineApiCommand(nullptr);
    SetEngineApiReader(nullptr);
    ClearEngineHostLink();
    SetEngineLocations({});
}

}  // namespace dj
