#pragma once
// The note window's message handlers, called from its window procedure; internal to the note window.
// A handler that may destroy the window (close, trash) returns right after, and nothing touches the
// NoteWindow afterwards: WM_NCDESTROY has freed it.
#include <windows.h>

#include <string>

#include "notewindow/note_window.h"

namespace dj {

HINSTANCE NoteWindowInstance();
// Where change notices go, as registered with the class.
NoteChangeNotice NoteWindowChangeNotice();

LRESULT OnNoteCreate(NoteWindow& note);
void OnNoteNcDestroy(NoteWindow* note);
void LayoutNoteWindow(NoteWindow& note);
void OnNotePaint(NoteWindow& note);
void OnNotePrintClient(NoteWindow& note, HDC dc);
LRESULT OnNoteCtlColorEdit(NoteWindow& note, HDC dc);
void OnNoteSetFocus(NoteWindow& note);

// The text and caption fonts at the window's scale, and the edit given the text font.
void CreateNoteFonts(NoteWindow& note);
void GiveEditTheTextFont(const NoteWindow& note, bool redraw);
// The window reached a monitor of another scale: fonts, face and edit at dpi, the window at the system's
// suggested rectangle (screen pixels), and the new place saved unless a press is going on.
void OnNoteDpiChanged(NoteWindow& note, int dpi, const RECT& suggested);

// Stops the pause before an autosave, if one runs: the text it would save has been saved or replaced.
void CancelAutosave(NoteWindow& note);

// Pin toggled from the caption button or the menu: z-order, glyph, save.
void ToggleNotePin(NoteWindow& note);
LRESULT OnNoteSetCursor(NoteWindow& note);
LRESULT OnNoteMouseActivate(NoteWindow& note, WPARAM wParam, LPARAM lParam);
LRESULT OnNoteActivate(NoteWindow& note, WPARAM wParam, LPARAM lParam);
void OnNoteSettleTimer(NoteWindow& note);
LRESULT OnNoteLButtonDown(NoteWindow& note, int x, int y, WPARAM wParam, LPARAM lParam);
void OnNoteMouseMove(NoteWindow& note);
void OnNoteLButtonUp(NoteWindow& note);
void OnNoteCaptureChanged(NoteWindow& note, HWND newCapture);
void OnNoteLButtonDblClk(NoteWindow& note, int x, int y);

void OnNoteCommand(NoteWindow& note, WPARAM wParam);
void OnNoteTimer(NoteWindow& note, UINT_PTR id);
void OnNoteClose(NoteWindow& note);
void OnNoteDestroy(NoteWindow& note);

// The reminder box of a due alarm, owned by the note window; returns when the user closes it.
// "闹钟时间到。" and, below it, the note's title, so that the user knows which note rang and several boxes
// can be told apart.
std::wstring NoteAlarmBoxText(const NoteWindow& note);
void ShowNoteAlarmBox(HWND window, const std::wstring& text);

// The edit's whole text.
std::wstring NoteEditText(HWND edit);
// The edit's text and the end of a long text that it has not been given yet (empty without an edit).
std::wstring NoteShownText(const NoteWindow& note);
// Gives the edit the record's body: a short one at once, a long one its first piece now and the others at
// the next turns of the message loop (WM_NOTE_FILL_MORE, kNoteFillTimerId), each by OnNoteFillMore.
void PutNoteTextInEdit(NoteWindow& note);
void OnNoteFillMore(NoteWindow& note);

// Tells the registered notice window that a note changed (the engine pushes the "changed" event to the
// manager page).
void PostNoteChangeNotice();

}  // namespace dj
