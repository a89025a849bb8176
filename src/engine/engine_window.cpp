#include "engine/engine_window.h"

#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "engine/engine_api_request.h"
#include "engine/engine_api_server.h"
#include "engine/engine_host_link.h"
#include "engine/engine_messages.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/hotkeys.h"
#include "engine/native_engine.h"
#include "engine/note_sync.h"
#include "engine/tray_icon.h"
#include "notewindow/note_window.h"

namespace dj {
namespace {

NativeEngine* EngineOf(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* engine = static_cast<NativeEngine*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(engine));
        return engine;
    }
    return reinterpret_cast<NativeEngine*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// What the window itself undoes when it goes: the tray icon and the hotkeys that were installed on it.
void RemoveTrayIconAndHotkeys(NativeEngine& engine, HWND window) {
    if (engine.engineWindow.load() && engine.trayIconAdded) {
        NOTIFYICONDATAW icon{};
        icon.cbSize = sizeof(icon);
        icon.hWnd = window;
        icon.uID = kEngineTrayIconId;
        ::Shell_NotifyIconW(NIM_DELETE, &icon);
    }
    engine.trayIconAdded = false;
    for (const auto& [id, registered] : engine.hotkeys) {
        if (registered) ::UnregisterHotKey(window, id);
    }
    engine.hotkeys.clear();
}

// Every note window closes, and so saves itself. A snapshot of the handles: each close removes its window
// from the list.
void CloseAllNoteWindows() {
    std::vector<HWND> windows;
    for (const NoteWindow* note : OpenNoteWindows()) windows.push_back(note->window);
    for (HWND window : windows) {
        if (::IsWindow(window)) ::SendMessageW(window, WM_CLOSE, 0, 0);
    }
}

// Every note window saves. A snapshot again: a save can open a window (a conflict copy kept beside the
// note) while the list is walked; a window gone meanwhile is left out.
void SaveAllNoteWindows() {
    const std::vector<NoteWindow*> windows = OpenNoteWindows();
    for (NoteWindow* note : windows) {
        const std::vector<NoteWindow*>& open = OpenNoteWindows();
        if (std::find(open.begin(), open.end(), note) != open.end()) SaveNoteWindow(*note);
    }
}

void OnEngineDestroy() {
    // The local API server stops here, first, so that no request arrives while the notes go.
    StopEngineApiServer();
    CloseAllNoteWindows();
    StopNoteSync();
    EngineState& state = TheEngineState();
    state.store.reset();
    state.initAttempted = false;
    state.initSucceeded = false;
    state.endingWithProcess = false;
}

}  // namespace

void PrepareEngineWindowForProcessExit(NativeEngine& engine) {
    EngineState& state = TheEngineState();
    // From here on no initialisation runs: one that came later would install what nobody removes.
    state.endingWithProcess = true;
    StopEngineApiServer();
    SaveAllNoteWindows();
    StopNoteSync();
    if (HWND window = engine.engineWindow.load()) RemoveTrayIconAndHotkeys(engine, window);
}

LRESULT EngineMessageHandlerProc(LONG_PTR, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            TheEngineState().noticeWindow.store(window);
            return 0;
        case WM_DESTROY:
            OnEngineDestroy();
            return 0;
        case WM_ENGINE_CHANGED:
            PushEngineEvent(kEngineChangedEvent);
            return 0;
        case WM_ENGINE_NOTES_CHANGED:
            OnNotesChangedNotice();
            return 0;
        case WM_HOTKEY:
            HandleEngineHotkey(wParam);
            return 0;
        case WM_ENGINE_TRAY:
            HandleTrayMessage(lParam);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

namespace {

// A task that waits inside a call to another thread (showing the manager window, adding the tray icon) lets
// sent messages in: closing then would pull the notes from under the task and let it install things after
// the window's clean-up. The close waits for the task's end.
void OnEngineClose(NativeEngine& engine, HWND window) {
    if (engine.tasksRunning > 0) {
        engine.closeDeferred = true;
        return;
    }
    ::DestroyWindow(window);
}

void OnEngineRunTask(NativeEngine& engine, HWND window) {
    ++engine.tasksRunning;
    RunNextEngineTask();
    if (--engine.tasksRunning == 0 && engine.closeDeferred) {
        engine.closeDeferred = false;
        ::DestroyWindow(window);
    }
}

}  // namespace

LRESULT CALLBACK EngineWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeEngine* engine = EngineOf(window, message, lParam);
    if (!engine) return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_DESTROY:
            if (engine->messageHandler)
                engine->messageHandler(engine->handlerContext, window, message, wParam, lParam);
            RemoveTrayIconAndHotkeys(*engine, window);
            ::PostQuitMessage(0);
            return 0;
        case WM_CLOSE:
            OnEngineClose(*engine, window);
            return 0;
        case WM_ENGINE_RUN_TASK:
            OnEngineRunTask(*engine, window);
            return 0;
        default:
            if (engine->messageHandler)
                return engine->messageHandler(engine->handlerContext, window, message, wParam, lParam);
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace dj
