#pragma once
// The hidden engine window: its window procedure (task runs and the built-in teardown of the tray icon and
// hotkeys) and the engine's handler for everything else (change notices, API requests, shutdown).
#include <windows.h>

namespace dj {

LRESULT CALLBACK EngineWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EngineMessageHandlerProc(LONG_PTR context, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace dj
