#include "engine/show_notes.h"

#include <windows.h>

#include <vector>

#include "engine/engine_host_link.h"
#include "engine/engine_messages.h"
#include "engine/engine_state.h"
#include "notewindow/monitor_work_areas.h"
#include "notewindow/note_placement.h"
#include "notewindow/note_window.h"
#include "platform/window_in_front.h"

namespace dj {

namespace {

// A note moved off every monitor (dragged away, or a monitor unplugged while it was open) comes back into
// the nearest work area, as a note opening there would; the new place is saved.
void BringBackIntoView(NoteWindow& note, const std::vector<NoteRect>& workAreas) {
    RECT r{};
    if (!::GetWindowRect(note.window, &r)) return;
    const NoteBox box{r.left, r.top, r.right - r.left, r.bottom - r.top};
    if (NoteCaptionReachable(box, workAreas)) return;
    const NotePoint place = NoteOpenPosition(box, workAreas);
    ::SetWindowPos(note.window, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SaveNoteWindow(note);
}

}  // namespace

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
    const std::vector<NoteRect> workAreas = MonitorWorkAreas();
    for (const NoteRecord& note : notes) {
        if (NoteWindow* open = FindNoteWindow(note.id)) {
            BringBackIntoView(*open, workAreas);
            BringNoteToFront(*open);
        } else {
            OpenNoteWindow(state.store.get(), note);
        }
    }
}

}  // namespace dj
