// The face of a note: paper, caption band, border, title, close and pin glyphs, grip.
#include "notewindow/note_layout.h"
#include "notewindow/note_window.h"
#include "notewindow/note_window_handlers.h"
#include "platform/gdi_scopes.h"
#include "platform/unique_handle.h"

namespace dj {
namespace {

void Line(HDC dc, int x1, int y1, int x2, int y2) {
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
}

HBRUSH Brush(const SharedGdiObject& brush) {
    return brush ? static_cast<HBRUSH>(brush->Get()) : nullptr;
}

void PaintCaptionTitle(const NoteWindow& note, HDC dc, int width) {
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kNoteTitleTextColor);
    SelectScope font(dc, note.captionFont ? note.captionFont->Get() : nullptr);
    const NoteRect t = NoteTitleRect(width);
    RECT title{t.left, t.top, t.right, t.bottom};
    std::wstring text = NoteCaptionTitle(note);
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &title,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// The pin, pinned: a filled round head on a needle over a base line. Unpinned: the same pin with a hollow
// head, so that the button that pins the note is there to be seen in either state.
void PaintPin(const NoteWindow& note, HDC dc, int W) {
    if (note.record.top) {
        UniqueGdiObject head(::CreateSolidBrush(kNoteGlyphColor));
        SelectScope selectHead(dc, head.Get());
        ::Ellipse(dc, W - 41, 7, W - 35, 13);
    } else {
        UniqueGdiObject rim(::CreatePen(PS_SOLID, 1, kNoteGlyphColor));
        SelectScope selectRim(dc, rim.Get());
        SelectScope selectHollow(dc, ::GetStockObject(NULL_BRUSH));
        ::Ellipse(dc, W - 41, 7, W - 35, 13);
    }
    Line(dc, W - 38, 13, W - 38, 18);
    Line(dc, W - 41, 18, W - 35, 18);
}

void PaintGlyphs(const NoteWindow& note, HDC dc, int W, int H) {
    UniqueGdiObject pen(::CreatePen(PS_SOLID, 2, kNoteGlyphColor));
    SelectScope selectPen(dc, pen.Get());
    // Close: a cross.
    Line(dc, W - 17, 9, W - 9, 17);
    Line(dc, W - 9, 9, W - 17, 17);
    PaintPin(note, dc, W);
    // Grip, only while unrolled: three diagonal strokes in the corner.
    if (!note.record.rollup) {
        for (int k : {0, 5, 10}) Line(dc, W - k - 4, H - 3, W - 3, H - k - 4);
    }
}

}  // namespace

void PaintNoteWindow(const NoteWindow& note, HDC dc, const RECT& client) {
    const int W = client.right - client.left;
    const int H = client.bottom - client.top;
    RECT all{0, 0, W, H};
    ::FillRect(dc, &all, Brush(note.paperBrush));
    RECT caption{0, 0, W, kNoteCaptionHeight};
    ::FillRect(dc, &caption, Brush(note.captionBrush));
    // FrameRect draws inside its rectangle: the border's right column is W - 2 and its bottom row H - 2.
    RECT border{0, 0, W - 1, H - 1};
    ::FrameRect(dc, &border, Brush(note.captionBrush));
    PaintCaptionTitle(note, dc, W);
    PaintGlyphs(note, dc, W, H);
}

void OnNotePaint(NoteWindow& note) {
    PaintScope paint(note.window);
    RECT client;
    ::GetClientRect(note.window, &client);
    PaintNoteWindow(note, paint.Dc(), client);
}

void OnNotePrintClient(NoteWindow& note, HDC dc) {
    RECT client;
    ::GetClientRect(note.window, &client);
    PaintNoteWindow(note, dc, client);
}

}  // namespace dj
