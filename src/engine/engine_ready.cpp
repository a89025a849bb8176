#include "engine/engine_ready.h"

#include <string>
#include <vector>

#include "engine/engine_api_server.h"
#include "engine/engine_host_link.h"
#include "engine/engine_messages.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/hotkeys.h"
#include "engine/native_engine.h"
#include "engine/new_note.h"
#include "engine/note_sync.h"
#include "engine/show_notes.h"
#include "engine/tray_icon.h"
#include "notes/note_store.h"
#include "notewindow/note_window.h"

namespace dj {
namespace {

bool OpenNoteStore(EngineState& state) {
    const EngineLocations locations = CurrentEngineLocations();
    const std::wstring base = locations.baseFolder.empty() ? ExecutableFolder() : locations.baseFolder;
    auto store = std::make_unique<NoteStore>(base);
    if (!store->PrepareFolders()) return false;
    state.store = std::move(store);
    return true;
}

// The stored folder list, plus the folders of the notes that it lacks (saved once when any was added).
void LoadFolderList(EngineState& state, const std::vector<NoteRecord>& notes) {
    const EngineLocations locations = CurrentEngineLocations();
    state.folders = locations.settingsKey.empty() ? FolderList() : FolderList(locations.settingsKey);
    state.folders.LoadFolders();
    state.folders.MergeNoteFolders(notes);
}

// With notes, the desktop shows them and the manager hides; on a first run (no note, empty trash) the
// manager shows. Only when the host has told its window; before the host has shown it, the host applies
// this at its reveal.
void SettleManagerWindow(EngineState& state, bool haveNotes) {
    HWND manager = EngineManagerWindow();
    if (!manager) return;
    bool firstRun = false;
    if (!haveNotes) {
        const NoteIndex* index = CommandNoteIndex();
        std::vector<NoteRecord> trash;
        if (!index) state.store->ListTrash(trash);
        firstRun = index ? index->ListedCount(NoteFolder::Trash) == 0 : trash.empty();
    }
    // First run: the welcome note, then the manager window shows.
    if (firstRun) NewNote(true, nullptr, {});
    // After a failed start the user has been looking at the manager's error: the mended start leaves it
    // where it is instead of hiding it by the rule for a start with notes.
    if (state.initFailedBefore && !firstRun) return;
    // Without waiting for the manager's thread: it may be busy starting its browser, and under Wine with no
    // window manager a shown window takes 2 s to hide. The API, started after this, waited as long.
    if (SettleManagerVisibility(firstRun ? ManagerWish::Show : ManagerWish::Hide))
        SetManagerShownWithoutWaiting(manager, firstRun);
}

}  // namespace

bool EnsureEngineReady() {
    EngineState& state = TheEngineState();
    if (state.initAttempted) return state.initSucceeded;
    if (state.endingWithProcess) return false;
    state.initAttempted = true;
    HWND engineWindow = TheNativeEngine().engineWindow.load();
    state.noticeWindow.store(engineWindow);
    RegisterNoteWindowClass(EngineInstance(), {engineWindow, WM_ENGINE_CHANGED});

    if (!OpenNoteStore(state)) {
        state.store.reset();
        state.initAttempted = false;
        state.initSucceeded = false;
        state.initFailedBefore = true;
        return false;
    }
    state.store->RecoverTempFiles();
    // From here on the engine keeps the folders' listing in memory and follows the disk.
    StartNoteSync(*state.store, state.noticeWindow.load());
    std::vector<NoteRecord> notes;
    if (const NoteIndex* index = CommandNoteIndex()) {
        notes = index->Listed(NoteFolder::Notes);
    } else {
        state.store->ListNotes(notes);
    }
    LoadFolderList(state, notes);
    SettleManagerWindow(state, !notes.empty());

    InstallTrayIcon();
    RegisterEngineHotkeys();
    StartEngineApiServer();
    // Under Wine a window takes 13 ms to create: a thousand notes would keep the API silent for as many
    // seconds. The commands answer from the notes already listed, and the windows open in turns after this
    // one, giving way to the user's input and to the requests that come.
    OpenStartedNoteWindowsSoon(notes);

    state.initSucceeded = true;
    return true;
}

bool BeginEngineReady() {
    if (!EnsureEngineThread()) return false;
    HWND window = TheNativeEngine().engineWindow.load();
    if (!window) return false;
    // No wait: the task runs on the engine thread whatever the caller does next, and a command that comes
    // meanwhile queues behind it and finds the engine ready (or tries again after a failure).
    return HandOverToEngine(
               window, [] { EnsureEngineReady(); }, 0) != EngineHandOverResult::NotPosted;
}

}  // namespace dj
