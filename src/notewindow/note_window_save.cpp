// Saving a note window: what triggers it (the text's 800 ms pause, focus loss, close), the save itself,
// the trash and the roll-up.
#include <vector>

#include "platform/text_convert.h"
#include "notes/local_time_stamp.h"
#include "notewindow/note_layout.h"
#include "notewindow/note_window.h"
#include "notewindow/note_window_handlers.h"

namespace dj {
namespace {

std::string EditText(HWND edit) {
    const int length = ::GetWindowTextLengthW(edit);
    std::vector<wchar_t> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    const int got = ::GetWindowTextW(edit, buffer.data(), static_cast<int>(buffer.size()));
    return got > 0 ? WideToUtf8(std::wstring_view(buffer.data(), static_cast<size_t>(got))) : std::string();
}

}  // namespace

void SaveNoteWindow(NoteWindow& note) {
    if (!note.window || !note.store) return;
    NoteRecord& r = note.record;
    if (note.edit) r.body = EditText(note.edit);
    RECT window;
    ::GetWindowRect(note.window, &window);
    r.x = window.left;
    r.y = window.top;
    r.w = window.right - window.left;
    r.h = r.rollup ? note.unrolledHeight : window.bottom - window.top;
    const std::string now = LocalTimeStamp();
    if (r.created.empty()) r.created = now;
    r.modified = now;
    note.store->SaveNote(r);  // a failed save is tried again by the next change
    PostNoteChangeNotice();
}

void TrashNoteWindow(NoteWindow& note) {
    if (!note.store) return;
    SaveNoteWindow(note);
    if (!note.store->MoveToTrash(note.record.id)) return;  // the window stays open
    PostNoteChangeNotice();
    // Destroying the window takes the focus from an edit that holds it, and the edit reports that as a
    // focus loss, which saves: with the store still known, that save would bring the trashed note back.
    note.store = nullptr;
    ::DestroyWindow(note.window);  // frees note
}

void ToggleRollUp(NoteWindow& note) {
    RECT window;
    ::GetWindowRect(note.window, &window);
    const int width = window.right - window.left;
    const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE;
    if (note.record.rollup) {
        note.record.rollup = false;
        ::SetWindowPos(note.window, nullptr, 0, 0, width, NoteHeightAfterUnroll(note.unrolledHeight), flags);
        if (note.edit) ::ShowWindow(note.edit, SW_SHOW);
        LayoutNoteWindow(note);
    } else {
        note.unrolledHeight = NoteUnrolledHeightToKeep(window.bottom - window.top);
        note.record.rollup = true;
        ::SetWindowPos(note.window, nullptr, 0, 0, width, kNoteCaptionHeight, flags);
        if (note.edit) ::ShowWindow(note.edit, SW_HIDE);
    }
    ::InvalidateRect(note.window, nullptr, TRUE);
    SaveNoteWindow(note);
}

void OnNoteCommand(NoteWindow& note, WPARAM wParam) {
    const UINT id = LOWORD(wParam);
    if (id > 40000) {
        RunNoteMenuCommand(note, id);
        return;
    }
    if (id != kNoteEditId) return;
    switch (HIWORD(wParam)) {
        case EN_CHANGE:
            // Typing restarts the pause; the save comes 800 ms after the last change.
            ::SetTimer(note.window, kNoteSaveTimerId, kNoteSaveDelayMs, nullptr);
            ::SetWindowTextW(note.window, NoteCaptionTitle(note).c_str());
            break;
        case EN_KILLFOCUS:
            SaveNoteWindow(note);
            break;
        default:
            break;
    }
}

void OnNoteTimer(NoteWindow& note, UINT_PTR id) {
    if (id == kNoteSaveTimerId) {
        ::KillTimer(note.window, kNoteSaveTimerId);
        SaveNoteWindow(note);
    } else if (id == kNoteAlarmTimerId) {
        CheckNoteAlarm(note);
    }
}

void OnNoteClose(NoteWindow& note) {
    SaveNoteWindow(note);
    PostNoteChangeNotice();
    ::DestroyWindow(note.window);  // frees note; the note stays in the store
}

void OnNoteDestroy(NoteWindow& note) {
    ::KillTimer(note.window, kNoteSaveTimerId);
    ::KillTimer(note.window, kNoteAlarmTimerId);
}

}  // namespace dj
