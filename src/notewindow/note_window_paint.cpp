// The face of a note: paper, caption band, border, title, close and pin glyphs, grip. Every coordinate is
// given at 100% and drawn at the window's scale, pens too, so the glyphs keep their shape at any DPI.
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
    const NoteRect t = NoteTitleRect(width, note.scale);
    RECT title{t.left, t.top, t.right, t.bottom};
    std::wstring text = NoteCaptionTitle(note);
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &title,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// The pin, pinned: a filled round head on a needle over a base line. Unpinned: the same pin with a hollow
// head, so that the button that pins the note is there to be seen in either state.
void PaintPin(const NoteWindow& note, HDC dc, int W) {
    const NoteScale s = note.scale;
    if (note.record.top) {
        UniqueGdiObject head(::CreateSolidBrush(kNoteGlyphColor));
        SelectScope selectHead(dc, head.Get());
        ::Ellipse(dc, W - s.Px(41), s.Px(7), W - s.Px(35), s.Px(13));
    } else {
        UniqueGdiObject rim(::CreatePen(PS_SOLID, s.Px(1), kNoteGlyphColor));
        SelectScope selectRim(dc, rim.Get());
        SelectScope selectHollow(dc, ::GetStockObject(NULL_BRUSH));
        ::Ellipse(dc, W - s.Px(41), s.Px(7), W - s.Px(35), s.Px(13));
    }
    Line(dc, W - s.Px(38), s.Px(13), W - s.Px(38), s.Px(18));
    Line(dc, W - s.Px(41), s.Px(18), W - s.Px(35), s.Px(18));
}

void PaintGlyphs(const NoteWindow& note, HDC dc, int W, int H) {
    const NoteScale s = note.scale;
    UniqueGdiObject pen(::CreatePen(PS_SOLID, s.Px(2), kNoteGlyphColor));
    SelectScope selectPen(dc, pen.Get());
    // Close: a cross.
    Line(dc, W - s.Px(17), s.Px(9), W - s.Px(9), s.Px(17));
    Line(dc, W - s.Px(9), s.Px(9), W - s.Px(17), s.Px(17));
    PaintPin(note, dc, W);
    // Grip, only while unrolled: three diagonal strokes in the corner.
    if (!note.record.rollup) {
        for (int k : {0, 5, 10}) Line(dc, W - s.Px(k + 4), H - s.Px(3), W - s.Px(3), H - s.Px(k + 4));
    }
}

}  // namespace

void PaintNoteWindow(const NoteWindow& note, HDC dc, const RECT& client) {
    const int W = client.right - client.left;
    const int H = client.bottom - client.top;
    RECT all{0, 0, W, H};
    ::FillRect(dc, &all, Brush(note.paperBrush));
    RECT caption{0, 0, W, NoteCaptionHeight(note.scale)};
    ::FillRect(dc, &caption, Brush(note.captionBrush));
    // FrameRect draws inside its rectangle: the border's right column is W - 2 and its bottom row H - 2. One
    // pixel wide at every scale: a hairline, as the system draws window borders.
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
