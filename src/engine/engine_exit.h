#pragma once
// The program's end. The process takes the note windows with it, so the engine does not close them one by
// one (under Wine each close costs about a millisecond, with 1,500 notes 1.7 s): it saves every note
// window, stops the local API and the folder watch, and removes the tray icon and the hotkeys. The windows
// stay, and an edit in them still saves, until the process ends. An engine stopped within the process
// (StopEngine) still closes them.
#include <windows.h>

namespace dj {

// Waits at most timeoutMs for that to be done; true when it is done, or no engine runs. The first call
// hands the work to the engine thread and later ones wait for the same end; an engine whose thread ends
// meanwhile has closed, and so saved, its windows. Any thread but the engine's.
bool PrepareEngineForProcessExit(DWORD timeoutMs);

// The host's shutdown hook: the above within the engine's close and thread-exit bounds.
void PrepareEngineForProcessExitHook();

}  // namespace dj
