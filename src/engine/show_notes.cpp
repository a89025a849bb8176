#include "engine/show_notes.h"

#include <windows.h>

#include <atomic>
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
    if (NoteCaptionReachable(box, workAreas, note.scale)) return;
    const NotePoint place = NoteOpenPosition(box, workAreas, note.scale);
    ::SetWindowPos(note.window, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SaveNoteWindow(note);
}

// A hide is left to the manager's own thread instead of waited for: under Wine without a window manager
// that thread spends a second in it (winex11 waits for the window to be withdrawn), and a waiting engine
// thread answers no command and moves no note meanwhile. Until the manager's thread has caught up, the
// engine takes the window as hidden. A later show is sent after the hide, so the manager's thread does the
// two in order; the number tells a late confirmation of an older hide from the current one.
std::atomic<unsigned> g_hideNumber{0};
std::atomic<bool> g_hideInFlight{false};

void CALLBACK OnManagerCaughtUp(HWND, UINT, ULONG_PTR hideNumber, LRESULT) {
    if (hideNumber == g_hideNumber.load()) g_hideInFlight.store(false);
}

void HideManagerWithoutWaiting(HWND manager) {
    const unsigned number = g_hideNumber.fetch_add(1) + 1;
    g_hideInFlight.store(true);
    ::ShowWindowAsync(manager, SW_HIDE);
    // Sent messages reach a thread in order, so this one is answered once the hide has been done.
    if (!::SendMessageCallbackW(manager, WM_NULL, 0, 0, &OnManagerCaughtUp, number))
        g_hideInFlight.store(false);
}

void ShowManagerAboveNotes(HWND manager) {
    g_hideNumber.fetch_add(1);
    g_hideInFlight.store(false);
    BringWindowAboveNotes(manager);
}

}  // namespace

bool ManagerWindowVisible() {
    HWND manager = EngineManagerWindow();
    if (!manager) return false;
    // Before its reveal the window is as the reveal will leave it: shown unless a hide was asked for.
    ManagerWish kept = ManagerWish::None;
    if (ManagerRevealPending(&kept)) return kept != ManagerWish::Hide;
    if (g_hideInFlight.load()) return false;
    return ::IsWindowVisible(manager) != FALSE;
}

void ShowManager() {
    if (HWND manager = EngineManagerWindow(); manager && RequestManagerVisibility(ManagerWish::Show)) {
        ShowManagerAboveNotes(manager);
    }
    PushEngineEvent(kEngineShowEvent);
}

void ToggleManagerWindow() {
    HWND manager = EngineManagerWindow();
    if (!manager) return;
    if (ManagerWindowVisible()) {
        if (RequestManagerVisibility(ManagerWish::Hide)) HideManagerWithoutWaiting(manager);
        return;
    }
    if (RequestManagerVisibility(ManagerWish::Show)) ShowManagerAboveNotes(manager);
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
