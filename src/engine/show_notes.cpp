#include "engine/show_notes.h"

#include <windows.h>

#include <vector>

#include "engine/engine_host_link.h"
#include "engine/engine_messages.h"
#include "engine/engine_state.h"
#include "notewindow/note_window.h"

namespace dj {

bool ManagerWindowVisible() {
    HWND manager = EngineManagerWindow();
    return manager && ::IsWindowVisible(manager);
}

void ShowManager() {
    if (HWND manager = EngineManagerWindow()) {
        ::ShowWindow(manager, ::IsIconic(manager) ? SW_RESTORE : SW_SHOW);
        ::SetForegroundWindow(manager);
    }
    PushEngineEvent(kEngineShowEvent);
}

void ToggleManagerWindow() {
    HWND manager = EngineManagerWindow();
    if (!manager) return;
    if (::IsWindowVisible(manager)) {
        ::ShowWindow(manager, SW_HIDE);
        return;
    }
    ::ShowWindow(manager, SW_SHOW);
    ::SetForegroundWindow(manager);
    PushEngineEvent(kEngineShowEvent);
}

void ShowAllNotes() {
    EngineState& state = TheEngineState();
    if (!state.store) return;
    std::vector<NoteRecord> notes;
    state.store->ListNotes(notes);
    for (const NoteRecord& note : notes) {
        if (NoteWindow* open = FindNoteWindow(note.id)) {
            BringNoteToFront(*open);
        } else {
            OpenNoteWindow(state.store.get(), note);
        }
    }
}

}  // namespace dj
