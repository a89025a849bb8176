#pragma once
// The engine's one-time initialisation, run on the engine thread by the first command that needs the notes.

namespace dj {

// Opens the note store, recovers interrupted saves, loads the folder list, opens a window per note and
// settles the manager window's visibility. A failure (the notes folder is not usable) is not remembered:
// the next call tries again. Engine thread only.
bool EnsureEngineReady();

}  // namespace dj
