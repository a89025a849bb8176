#pragma once
// The engine's one-time initialisation, run on the engine thread by the first command that needs the notes,
// or handed to it early by window mode.

namespace dj {

// Opens the note store, recovers interrupted saves, loads the folder list, opens a window per note and
// settles the manager window's visibility. A failure (the notes folder is not usable) is not remembered:
// the next call tries again. Engine thread only.
bool EnsureEngineReady();

// Starts the engine thread and hands it the initialisation above without waiting for it, so that the notes,
// the tray, the hotkeys and the local API come up while the caller goes on (window mode: beside the
// browser). False when the engine could not start or the work could not be handed over. Any thread but
// the engine's.
bool BeginEngineReady();

}  // namespace dj
