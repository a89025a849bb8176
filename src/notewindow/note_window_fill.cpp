// A note's text into its edit control: a short text at once, a long one a piece per turn of the engine's
// message loop (note_text_pieces.h), so that commands and the user's input come between the pieces. Until
// the last piece is in, the text not yet given to the control counts as the end of what the window shows:
// saves and readers see the whole text, and what the user types meanwhile stays where it was typed.
#include "notewindow/note_text_pieces.h"
#include "notewindow/note_window.h"
#include "notewindow/note_window_handlers.h"
#include "platform/text_convert.h"

namespace dj {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the edit control's units are UTF-16");

// The most a multiline edit holds once told so; its default would cut a long text at about 30,000 units.
constexpr WPARAM kMostEditUnits = 0x7FFFFFFE;

std::u16string_view Units(const std::wstring& text) {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

// Under Wine an edit that shows takes 10-20 ms to take a new text, a hidden one well under 1 ms; shown
// again, it paints the new text once. Not while it has the focus: hiding it would take the focus away,
// which saves the note.
class EditHiddenWhileChanged {
  public:
    explicit EditHiddenWhileChanged(NoteWindow& note)
        : note_(note), hidden_(::IsWindowVisible(note.edit) && ::GetFocus() != note.edit) {
        if (hidden_) ::ShowWindow(note_.edit, SW_HIDE);
        note_.fillingEdit = true;
    }
    ~EditHiddenWhileChanged() {
        note_.fillingEdit = false;
        if (!hidden_) return;
        ::ShowWindow(note_.edit, SW_SHOWNA);
        // The edit paints all of its rectangle itself; the paper under it needs no painting again.
        RECT under{};
        ::GetWindowRect(note_.edit, &under);
        ::MapWindowPoints(nullptr, note_.window, reinterpret_cast<POINT*>(&under), 2);
        ::ValidateRect(note_.window, &under);
    }
    EditHiddenWhileChanged(const EditHiddenWhileChanged&) = delete;
    EditHiddenWhileChanged& operator=(const EditHiddenWhileChanged&) = delete;

  private:
    NoteWindow& note_;
    const bool hidden_;
};

// A posted message comes before the user's input: with input waiting, the next piece comes after it, as a
// timer's turn does.
void AskForNextPiece(NoteWindow& note) {
    if (note.fillAsked) return;
    if (HIWORD(::GetQueueStatus(QS_INPUT)) != 0 &&
        ::SetTimer(note.window, kNoteFillTimerId, USER_TIMER_MINIMUM, nullptr)) {
        note.fillAsked = true;
        return;
    }
    note.fillAsked = ::PostMessageW(note.window, WM_NOTE_FILL_MORE, 0, 0) != FALSE;
}

}  // namespace

std::wstring NoteShownText(const NoteWindow& note) {
    return note.edit ? NoteEditText(note.edit) + note.unfilledText : std::wstring();
}

void PutNoteTextInEdit(NoteWindow& note) {
    if (!note.edit) return;
    std::wstring text = Utf8ToWide(note.record.body);
    // The control ends its text at a NUL, given whole or in pieces.
    if (const size_t nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);
    const size_t first = NoteTextPieceEnd(Units(text), 0, kNoteTextPieceUnits);
    note.unfilledText = text.substr(first);
    text.resize(first);
    if (!note.unfilledText.empty()) ::SendMessageW(note.edit, EM_SETLIMITTEXT, kMostEditUnits, 0);
    {
        EditHiddenWhileChanged hidden(note);
        ::SetWindowTextW(note.edit, text.c_str());
    }
    // Read back: the control may keep less than it was given (its limit cuts it).
    note.shownText = NoteShownText(note);
    if (!note.unfilledText.empty()) AskForNextPiece(note);
}

void OnNoteFillMore(NoteWindow& note) {
    note.fillAsked = false;
    if (!note.edit || note.unfilledText.empty()) return;
    const size_t end = NoteTextPieceEnd(Units(note.unfilledText), 0, kNoteTextPieceUnits);
    const std::wstring piece = note.unfilledText.substr(0, end);
    // The piece goes at the end; the caret, the selection and the scrolled place stay the user's.
    DWORD selectionStart = 0, selectionEnd = 0;
    ::SendMessageW(note.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selectionStart),
                   reinterpret_cast<LPARAM>(&selectionEnd));
    const LRESULT firstLine = ::SendMessageW(note.edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    {
        EditHiddenWhileChanged hidden(note);
        const int length = ::GetWindowTextLengthW(note.edit);
        ::SendMessageW(note.edit, EM_SETSEL, static_cast<WPARAM>(length), length);
        ::SendMessageW(note.edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
        ::SendMessageW(note.edit, EM_SETSEL, selectionStart, static_cast<LPARAM>(selectionEnd));
        const LRESULT nowFirst = ::SendMessageW(note.edit, EM_GETFIRSTVISIBLELINE, 0, 0);
        if (nowFirst != firstLine) ::SendMessageW(note.edit, EM_LINESCROLL, 0, firstLine - nowFirst);
    }
    note.unfilledText.erase(0, end);
    if (!note.unfilledText.empty()) AskForNextPiece(note);
}

}  // namespace dj
