// Saving a note window: what triggers it (the text's 800 ms pause, focus loss, close), the save itself,
// the trash and the roll-up.
#include <vector>

#include "notes/local_time_stamp.h"
#include "notes/note_format.h"
#include "notewindow/note_layout.h"
#include "notewindow/note_window.h"
#include "notewindow/note_window_handlers.h"
#include "platform/text_convert.h"

namespace dj {
namespace {

// Equal but for the modification stamp, which a save sets anew.
bool SameNote(NoteRecord a, const NoteRecord& b) {
    a.modified = b.modified;
    return a == b;
}

// The store names a note's file after its id; ids of open notes are safe, so each byte is one unit.
bool NoteFileExists(const NoteStore& store, const std::string& id) {
    const std::wstring path = store.NotesFolder() + L"\\" + std::wstring(id.begin(), id.end()) + L".note";
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void SetSaveTrouble(NoteWindow& note, NoteSaveTrouble trouble) {
    if (note.saveTrouble == trouble) return;
    // The retry timer runs while, and only while, the last save failed; each stop of a timer that is not
    // there would cost a call to the Wine server on every save.
    if (note.saveTrouble == NoteSaveTrouble::Failed) ::KillTimer(note.window, kNoteRetryTimerId);
    note.saveTrouble = trouble;
    ::SetWindowTextW(note.window, NoteCaptionTitle(note).c_str());
    ::InvalidateRect(note.window, nullptr, TRUE);
}

}  // namespace

std::wstring NoteEditText(HWND edit) {
    const int length = ::GetWindowTextLengthW(edit);
    std::vector<wchar_t> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    const int got = ::GetWindowTextW(edit, buffer.data(), static_cast<int>(buffer.size()));
    return got > 0 ? std::wstring(buffer.data(), static_cast<size_t>(got)) : std::wstring();
}

std::string CurrentNoteText(const NoteWindow& note) {
    if (!note.edit) return note.record.body;
    const std::wstring text = NoteShownText(note);
    return text == note.shownText ? note.record.body : WideToUtf8(text);
}

bool NoteTextEdited(const NoteWindow& note) {
    return note.edit && CurrentNoteText(note) != note.record.body;
}

bool SaveNoteWindow(NoteWindow& note) {
    if (!note.window || !note.store) return false;
    NoteRecord r = note.record;
    bool typed = false;
    if (note.edit) {
        // Only an edited text replaces the body: what the edit could not show stays as it was.
        std::wstring text = NoteShownText(note);
        if (text != note.shownText) {
            r.body = WideToUtf8(text);
            note.shownText = std::move(text);
            typed = true;
        }
    }
    RECT window;
    ::GetWindowRect(note.window, &window);
    r.x = window.left;
    r.y = window.top;
    // Sizes go to the record in 96-dpi units (note_layout.h), the place as the screen's pixels.
    r.w = note.scale.Dips(window.right - window.left);
    r.h = r.rollup ? note.unrolledHeight : note.scale.Dips(window.bottom - window.top);
    const std::string now = LocalTimeStamp();
    // A note without its creation stamp gets one at its first save: that is a change to write.
    if (r.created.empty()) r.created = now;
    if (note.stored && SameNote(r, *note.stored) && NoteFileExists(*note.store, r.id)) {
        note.record = std::move(r);
        if (typed) ShowNoteTitle(note);  // the caption follows what was typed, as saved
        SetSaveTrouble(note, NoteSaveTrouble::None);
        PostNoteChangeNotice();
        return true;  // the file holds this note already
    }
    r.modified = now;
    note.record = std::move(r);
    if (typed) ShowNoteTitle(note);  // the caption follows what was typed, as saved
    if (SerializeNote(note.record).size() > kMaxNoteFileBytes) {
        // The store could not read such a file back: the text stays in the window only, and the caption
        // says so until the note is short enough again; only an edit can help, not a retry.
        SetSaveTrouble(note, NoteSaveTrouble::TooLarge);
        PostNoteChangeNotice();
        return false;
    }
    if (!note.store->SaveNote(note.record)) {
        // The text stays in the window; the retry timer and every further change try again.
        ::SetTimer(note.window, kNoteRetryTimerId, kNoteRetryDelayMs, nullptr);
        SetSaveTrouble(note, NoteSaveTrouble::Failed);
        PostNoteChangeNotice();
        return false;
    }
    note.stored = note.record;
    SetSaveTrouble(note, NoteSaveTrouble::None);
    PostNoteChangeNotice();
    return true;
}

bool TrashNoteWindow(NoteWindow& note) {
    if (!note.store) return false;
    SaveNoteWindow(note);
    if (!note.store->MoveToTrash(note.record.id)) return false;  // the window stays open
    PostNoteChangeNotice();
    // Destroying the window takes the focus from an edit that holds it, and the edit reports that as a
    // focus loss, which saves: with the store still known, that save would bring the trashed note back.
    note.store = nullptr;
    ::DestroyWindow(note.window);  // frees note
    return true;
}

void ToggleRollUp(NoteWindow& note) {
    RECT window;
    ::GetWindowRect(note.window, &window);
    const int width = window.right - window.left;
    const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE;
    if (note.record.rollup) {
        note.record.rollup = false;
        const int height = note.scale.Px(NoteHeightAfterUnroll(note.unrolledHeight));
        ::SetWindowPos(note.window, nullptr, 0, 0, width, height, flags);
        if (note.edit) ::ShowWindow(note.edit, SW_SHOW);
        LayoutNoteWindow(note);
    } else {
        note.unrolledHeight = NoteUnrolledHeightToKeep(note.scale.Dips(window.bottom - window.top));
        note.record.rollup = true;
        ::SetWindowPos(note.window, nullptr, 0, 0, width, NoteCaptionHeight(note.scale), flags);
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
            if (note.fillingEdit) break;  // a piece of the window's own text, not typing
            // Typing restarts the pause; the save comes 800 ms after the last change.
            if (::SetTimer(note.window, kNoteSaveTimerId, kNoteSaveDelayMs, nullptr))
                note.autosavePending = true;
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
    if (id == kNoteFillTimerId) {
        ::KillTimer(note.window, id);
        OnNoteFillMore(note);
    } else if (id == kNoteSaveTimerId || id == kNoteRetryTimerId) {
        ::KillTimer(note.window, id);
        if (id == kNoteSaveTimerId) note.autosavePending = false;
        SaveNoteWindow(note);
    } else if (id == kNoteAlarmTimerId) {
        CheckNoteAlarm(note);
    } else if (id == kNoteSettleTimerId) {
        OnNoteSettleTimer(note);
    }
}

void CancelAutosave(NoteWindow& note) {
    if (!note.autosavePending) return;
    ::KillTimer(note.window, kNoteSaveTimerId);
    note.autosavePending = false;
}

void OnNoteClose(NoteWindow& note) {
    SaveNoteWindow(note);
    PostNoteChangeNotice();
    ::DestroyWindow(note.window);  // frees note; the note stays in the store
}

void OnNoteDestroy(NoteWindow& note) {
    ::KillTimer(note.window, kNoteSaveTimerId);
    ::KillTimer(note.window, kNoteAlarmTimerId);
    ::KillTimer(note.window, kNoteRetryTimerId);
}

}  // namespace dj
