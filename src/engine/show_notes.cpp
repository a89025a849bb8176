#include "engine/show_notes.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/engine_host_link.h"
#include "engine/engine_messages.h"
#include "engine/engine_state.h"
#include "engine/note_sync.h"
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

// A show or hide is left to the manager's own thread instead of waited for: under Wine without a window
// manager that thread spends a second in a hide (winex11 waits for the window to be withdrawn), and it may
// be busy starting its browser; a waiting engine thread answers no command and moves no note meanwhile.
// Until the manager's thread has caught up, the engine takes the window as it asked. Anything sent later
// reaches that thread after it, so it is done in order; the number tells a late confirmation of an older
// wish from the current one.
enum class WishInFlight { None, Shown, Hidden };
std::atomic<unsigned> g_wishNumber{0};
std::atomic<WishInFlight> g_wishInFlight{WishInFlight::None};

void CALLBACK OnManagerCaughtUp(HWND, UINT, ULONG_PTR wishNumber, LRESULT) {
    if (wishNumber == g_wishNumber.load()) g_wishInFlight.store(WishInFlight::None);
}

void ShowManagerAboveNotes(HWND manager) {
    g_wishNumber.fetch_add(1);
    g_wishInFlight.store(WishInFlight::None);
    BringWindowAboveNotes(manager);
}

}  // namespace

void SetManagerShownWithoutWaiting(HWND manager, bool shown) {
    const unsigned number = g_wishNumber.fetch_add(1) + 1;
    g_wishInFlight.store(shown ? WishInFlight::Shown : WishInFlight::Hidden);
    ::ShowWindowAsync(manager, shown ? SW_SHOW : SW_HIDE);
    // Sent messages reach a thread in order, so this one is answered once the show or hide has been done.
    if (!::SendMessageCallbackW(manager, WM_NULL, 0, 0, &OnManagerCaughtUp, number))
        g_wishInFlight.store(WishInFlight::None);
}

bool ManagerWindowVisible() {
    HWND manager = EngineManagerWindow();
    if (!manager) return false;
    // Before its reveal the window is as the reveal will leave it: shown unless a hide was asked for.
    ManagerWish kept = ManagerWish::None;
    if (ManagerRevealPending(&kept)) return kept != ManagerWish::Hide;
    if (const WishInFlight wish = g_wishInFlight.load(); wish != WishInFlight::None)
        return wish == WishInFlight::Shown;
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
        if (RequestManagerVisibility(ManagerWish::Hide)) SetManagerShownWithoutWaiting(manager, false);
        return;
    }
    if (RequestManagerVisibility(ManagerWish::Show)) ShowManagerAboveNotes(manager);
    PushEngineEvent(kEngineShowEvent);
}

void ShowAllNotes() {
    EngineState& state = TheEngineState();
    if (!state.store) return;
    std::vector<NoteRecord> notes;
    if (const NoteIndex* index = CommandNoteIndex())
        notes = index->Listed(NoteFolder::Notes);
    else
        state.store->ListNotes(notes);
    // Windows still waiting for their turns come as those do: opening thousands of them here, at once,
    // held the engine and every command for minutes while a large store was coming to the desktop.
    std::unordered_set<std::string> waiting;
    ForEachNoteWaitingToOpen([&](const NoteRecord& record) { waiting.insert(record.id); });
    const std::vector<NoteRect> workAreas = MonitorWorkAreas();
    for (const NoteRecord& note : notes) {
        if (NoteWindow* open = FindNoteWindow(note.id)) {
            BringBackIntoView(*open, workAreas);
            BringNoteToFront(*open);
        } else if (waiting.count(note.id) == 0) {
            OpenNoteWindow(state.store.get(), note);
        }
    }
}

}  // namespace dj
