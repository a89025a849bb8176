#include "engine/show_notes.h"

#include <windows.h>

#include <vector>

#include "engine/engine_host_link.h"
#include "engine/engine_messages.h"
#include "engine/engine_state.h"
#include "notewindow/note_window.h"
#include "platform/window_in_front.h"

namespace dj {

bool ManagerWindowVisible() {
    HWND manager = EngineManagerWindow();
    if (!manager) return false;
    // Before its reveal the window is as the reveal will leave it: shown unless a hide was asked for.
    ManagerWish kept = ManagerWish::None;
    if (ManagerRevealPending(&kept)) return kept != ManagerWish::Hide;
    return ::IsWindowVisible(manager) != FALSE;
}

void ShowManager() {
    if (HWND manager = EngineManagerWindow(); manager && RequestManagerVisibility(ManagerWish::Show)) {
        BringWindowAboveNotes(manager);
    }
    PushEngineEvent(kEngineShowEvent);
}

void ToggleManagerWindow() {
    HWND manager = EngineManagerWindow();
    if (!manager) return;
    if (ManagerWindowVisible()) {
        if (RequestManagerVisibility(ManagerWish::Hide)) ::ShowWindow(manager, SW_HIDE);
        return;
    }
    if (RequestManagerVisibility(ManagerWish::Show)) BringWindowAboveNotes(manager);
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
