#pragma once
// The hidden engine window: its window procedure (task runs and the built-in teardown of the tray icon and
// hotkeys) and the engine's handler for everything else (change notices, API requests, shutdown).
#include <windows.h>

namespace dj {

LRESULT CALLBACK EngineWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EngineMessageHandlerProc(LONG_PTR context, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct NativeEngine;
// The engine's part of the program's end (engine_exit.h): every note window saved, the API server and the
// folder watch stopped, the tray icon and the hotkeys removed; the windows stay. Engine thread.
void PrepareEngineWindowForProcessExit(NativeEngine& engine);

}  // namespace dj
