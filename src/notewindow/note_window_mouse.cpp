// The mouse on a note: cursor shapes, caption drag, grip resize, the pin and close buttons, and the
// double click that rolls the note up.
#include <windowsx.h>

#include "notewindow/monitor_work_areas.h"
#include "notewindow/note_layout.h"
#include "notewindow/note_snap.h"
#include "notewindow/note_window.h"
#include "notewindow/note_window_handlers.h"

namespace dj {
namespace {

struct ClientSize {
    int width;
    int height;
};

ClientSize ClientSizeOf(const NoteWindow& note) {
    RECT client;
    ::GetClientRect(note.window, &client);
    return {client.right, client.bottom};
}

// Where the message being handled happened (the press that asks for activation), not where the cursor is now.
NoteZone ZoneOfTheMessage(const NoteWindow& note) {
    const DWORD at = ::GetMessagePos();
    POINT p{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    ::ScreenToClient(note.window, &p);
    const ClientSize size = ClientSizeOf(note);
    return NoteZoneAt(p.x, p.y, size.width, size.height, note.record.rollup, note.scale);
}

// The edges a drag snaps to, as the drag starts; the other notes where their records place them (every
// move reaches the record), so a drag among a thousand notes asks the system nothing per note.
void TakeSnapTargets(NoteWindow& note) {
    note.snapAreas = MonitorWorkAreas();
    note.snapNotes.clear();
    for (const NoteWindow* other : OpenNoteWindows()) {
        if (other == &note || !::IsWindowVisible(other->window)) continue;
        note.snapNotes.push_back(NoteScreenBox(other->record, other->scale));
    }
}

// x, y: where the button went down, in client pixels, from the press's own message. The cursor may be far
// from there by the time the message is handled (the engine thread was held up while the user went on
// dragging), and a drag measured from where the cursor is then would not move the note at all.
void StartPress(NoteWindow& note, bool resize, int x, int y) {
    (resize ? note.resizing : note.dragging) = true;
    note.pressCursor = {x, y};
    ::ClientToScreen(note.window, &note.pressCursor);
    ::GetWindowRect(note.window, &note.pressRect);
    if (!resize) TakeSnapTargets(note);
    ::SetCapture(note.window);
}

void ForgetPress(NoteWindow& note) {
    note.dragging = false;
    note.resizing = false;
    note.snapAreas.clear();
    note.snapNotes.clear();
}

bool LeftButtonHeld() {
    return (::GetAsyncKeyState(::GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0;
}

// Under Wine a window shown without activation is an unmanaged (override-redirect) X window; the first
// SetWindowPos after it became active unmaps it and maps it again as a managed one. The unmap ends the X
// server's pointer grab of a button press, so a drag that made that first SetWindowPos followed the first
// move of the mouse and no more. The note takes that step itself, right after it became active and while no
// button is held, where it costs nothing. On Windows the call changes nothing.
void SettleActive(NoteWindow& note) {
    note.settledActive = true;
    ::SetWindowPos(note.window, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// Ends a drag or resize and saves where the note now is.
void EndPress(NoteWindow& note) {
    ForgetPress(note);
    SaveNoteWindow(note);
}

}  // namespace

void ToggleNotePin(NoteWindow& note) {
    note.record.top = !note.record.top;
    ApplyNoteZOrder(note);
    ::InvalidateRect(note.window, nullptr, TRUE);  // the pin glyph shows or goes
    SaveNoteWindow(note);
}

LRESULT OnNoteSetCursor(NoteWindow& note) {
    POINT p;
    ::GetCursorPos(&p);
    ::ScreenToClient(note.window, &p);
    const ClientSize size = ClientSizeOf(note);
    LPCWSTR shape = IDC_ARROW;
    switch (NoteCursorAt(p.x, p.y, size.width, size.height, note.record.rollup, note.scale)) {
        case NoteCursor::SizeNwse:
            shape = IDC_SIZENWSE;
            break;
        case NoteCursor::Hand:
            shape = IDC_HAND;
            break;
        case NoteCursor::Arrow:
            break;
    }
    ::SetCursor(::LoadCursorW(nullptr, shape));
    return TRUE;
}

LRESULT OnNoteLButtonDown(NoteWindow& note, int x, int y, WPARAM wParam, LPARAM lParam) {
    const ClientSize size = ClientSizeOf(note);
    switch (NoteZoneAt(x, y, size.width, size.height, note.record.rollup, note.scale)) {
        case NoteZone::Body:
            return ::DefWindowProcW(note.window, WM_LBUTTONDOWN, wParam, lParam);
        case NoteZone::Close:
            ::PostMessageW(note.window, WM_CLOSE, 0, 0);
            return 0;
        case NoteZone::Pin:
            ToggleNotePin(note);
            return 0;
        case NoteZone::Caption:
            StartPress(note, false, x, y);
            return 0;
        case NoteZone::Grip:
            StartPress(note, true, x, y);
            return 0;
    }
    return 0;
}

void OnNoteMouseMove(NoteWindow& note) {
    if (!note.dragging && !note.resizing) return;
    POINT now;
    ::GetCursorPos(&now);
    const int dx = now.x - note.pressCursor.x;
    const int dy = now.y - note.pressCursor.y;
    const RECT& r = note.pressRect;
    if (note.dragging) {
        const NoteRect moved{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        // The snapping distance is the same to the eye at every scale.
        const NotePoint place =
            SnapNotePosition(moved, note.snapAreas, note.snapNotes, note.scale.Px(kNoteSnapDistance));
        ::SetWindowPos(note.window, nullptr, place.x, place.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        const NoteSize size = NoteResizeSize({r.right - r.left, r.bottom - r.top}, dx, dy, note.scale);
        ::SetWindowPos(note.window, nullptr, 0, 0, size.width, size.height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT OnNoteMouseActivate(NoteWindow& note, WPARAM wParam, LPARAM lParam) {
    // A press that starts a drag or a resize activates the note only when the button is released: an
    // activation now would settle the window (SettleActive) under the press, or leave the drag's first move
    // to do it.
    const bool leftPress = HIWORD(lParam) == WM_LBUTTONDOWN;
    const NoteZone zone = leftPress ? ZoneOfTheMessage(note) : NoteZone::Body;
    if (zone == NoteZone::Caption || zone == NoteZone::Grip) return MA_NOACTIVATE;
    return ::DefWindowProcW(note.window, WM_MOUSEACTIVATE, wParam, lParam);
}

LRESULT OnNoteActivate(NoteWindow& note, WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) != WA_INACTIVE && !note.settledActive) {
        // Activated by a press into the text: the edit holds the press, so the window settles once the
        // button is up.
        if (LeftButtonHeld()) {
            ::SetTimer(note.window, kNoteSettleTimerId, kNoteSettlePollMs, nullptr);
        } else {
            SettleActive(note);
        }
    }
    return ::DefWindowProcW(note.window, WM_ACTIVATE, wParam, lParam);
}

void OnNoteSettleTimer(NoteWindow& note) {
    if (LeftButtonHeld()) return;
    ::KillTimer(note.window, kNoteSettleTimerId);
    if (!note.settledActive && ::GetActiveWindow() == note.window) SettleActive(note);
}

void OnNoteLButtonUp(NoteWindow& note) {
    if (!note.dragging && !note.resizing) return;
    // Flags first: releasing the capture sends WM_CAPTURECHANGED, which must not end the press twice.
    ForgetPress(note);
    if (::GetCapture() == note.window) ::ReleaseCapture();
    // The activation that the press put off (OnNoteMouseActivate): the note comes to the front with the
    // keyboard, as one clicked does.
    if (::GetForegroundWindow() != note.window) ::SetForegroundWindow(note.window);
    SaveNoteWindow(note);
}

void OnNoteCaptureChanged(NoteWindow& note, HWND newCapture) {
    // The capture taken away mid-press (another window grabbed the mouse, a menu opened): the button's
    // release will not reach this window, so the press ends here; otherwise the note would keep following
    // the mouse with no button held.
    if ((note.dragging || note.resizing) && newCapture != note.window) EndPress(note);
}

void OnNoteLButtonDblClk(NoteWindow& note, int x, int y) {
    const ClientSize size = ClientSizeOf(note);
    if (NoteZoneAt(x, y, size.width, size.height, note.record.rollup, note.scale) == NoteZone::Caption)
        ToggleRollUp(note);
}

}  // namespace dj
