// A note at the scale of its monitor: the scale a new window takes, its fonts at that scale, and the move
// to another scale when the window reaches a monitor of another DPI (WM_DPICHANGED).
#include <shellscalingapi.h>

#include "notewindow/note_layout.h"
#include "notewindow/note_window.h"
#include "notewindow/note_window_handlers.h"
#include "platform/text_convert.h"

namespace dj {
namespace {

inline constexpr int kCaptionFontPoints = 10;

}  // namespace

NoteScale NoteScaleOfPlace(const NoteRect& box) {
    const RECT r{box.left, box.top, box.right, box.bottom};
    HMONITOR monitor = ::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0, dpiY = 0;
    if (!monitor || FAILED(::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiY == 0)
        return {};
    return {static_cast<int>(dpiY)};
}

void CreateNoteFonts(NoteWindow& note) {
    // The window's own DPI, not the device context's LOGPIXELSY: that is the system's scale, which is
    // another monitor's as soon as monitors of different scales are attached.
    const int dpi = note.scale.dpi > 0 ? note.scale.dpi : kNoteBaseDpi;
    const std::wstring face =
        Utf8ToWide(note.record.fontFace.empty() ? kDefaultNoteFontFace : note.record.fontFace);
    note.textFont = SharedNoteFont(-::MulDiv(note.record.fontSize, dpi, 72), FW_NORMAL, face);
    note.captionFont = SharedNoteFont(-::MulDiv(kCaptionFontPoints, dpi, 72), FW_BOLD, face);
}

void GiveEditTheTextFont(const NoteWindow& note, bool redraw) {
    if (!note.edit) return;
    ::SendMessageW(note.edit, WM_SETFONT,
                   reinterpret_cast<WPARAM>(note.textFont ? note.textFont->Get() : nullptr),
                   redraw ? TRUE : FALSE);
}

void OnNoteDpiChanged(NoteWindow& note, int dpi, const RECT& suggested) {
    if (dpi <= 0 || dpi == note.scale.dpi) return;
    note.scale = NoteScale{dpi};
    CreateNoteFonts(note);
    GiveEditTheTextFont(note, false);
    // The rectangle the system suggests keeps the window where the user drags it and on the monitor that
    // asked for the new scale; a size of the window's own choosing could push it back onto the other
    // monitor, which would change the scale again. A strip keeps the strip's height.
    const int width = suggested.right - suggested.left;
    const int height = note.record.rollup ? NoteCaptionHeight(note.scale) : suggested.bottom - suggested.top;
    ::SetWindowPos(note.window, nullptr, suggested.left, suggested.top, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    LayoutNoteWindow(note);
    ::InvalidateRect(note.window, nullptr, TRUE);
    if (note.dragging || note.resizing) {
        // The press goes on from the window's new rectangle and the cursor as it is now, so the next move
        // does not throw the note back to where the old rectangle would put it.
        ::GetCursorPos(&note.pressCursor);
        ::GetWindowRect(note.window, &note.pressRect);
        return;  // the press's end saves
    }
    SaveNoteWindow(note);
}

}  // namespace dj
