#pragma once
// What the engine thread owns besides its window: the note store, the open note windows, the folder list
// and the results of the one-time initialisation. Only the engine thread touches it, so it has no lock;
// other threads reach it through RunOnEngineThread or the engine window's messages.
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "notes/folder_list.h"
#include "notes/note_store.h"

namespace dj {

struct NoteWindow;

struct EngineState {
    std::unique_ptr<NoteStore> store;  // null until the initialisation succeeded
    bool initAttempted = false;
    bool initSucceeded = false;
    // An attempt failed before (the notes folder was not usable): the manager has been showing that.
    bool initFailedBefore = false;
    // The engine got ready for the process's end (engine_exit.h): no initialisation runs any more.
    bool endingWithProcess = false;
    // The engine window as taken at initialisation: note windows post their change notices to it and the
    // API handler sends requests to it.
    std::atomic<HWND> noticeWindow{nullptr};
    // Whether each global hotkey was registered; reported by the manager page's state.
    bool hotkeyNew = false;
    bool hotkeyManager = false;
    bool hotkeyPaste = false;
    FolderList folders;
};

// The one engine state of the process. It is never destroyed, so that an engine thread still running
// while the process exits never meets a destroyed object.
EngineState& TheEngineState();

// Where the engine keeps its notes and settings. Empty members mean the program's own places: the
// executable's folder and the settings key under HKEY_CURRENT_USER. The program never sets them; tests
// and benchmarks point an engine at a temporary folder and a key of their own. Takes effect at the next
// initialisation.
struct EngineLocations {
    std::wstring baseFolder;
    std::wstring settingsKey;
};
void SetEngineLocations(const EngineLocations& locations);
EngineLocations CurrentEngineLocations();

}  // namespace dj
