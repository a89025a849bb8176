// A note at the display's scale, from real screen captures. The scale is the prefix's (LogPixels), the same
// for every monitor under Wine: scripts/test-at-scales.sh runs these at 96, 120, 144 and 192 dpi, each in a
// prefix of its own, and tells the scale it set through DJ_EXPECT_DPI. The move to another monitor's scale is
// driven by sending WM_DPICHANGED as Windows sends it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "note_window_fixture.h"
#include "notewindow/note_window_handlers.h"
#include "support/display_scale.h"
#include "support/message_pump.h"
#include "support/screen_pixels.h"
#include "support/test_note.h"
#include "support/text_ink.h"

namespace dj::test {
namespace {

constexpr std::uint32_t kYellow = 0xA8F2FF;
constexpr std::uint32_t kYellowCaption = (147u << 16) | (212u << 8) | 224u;
constexpr std::uint32_t kGlyph = 0x3A505C;
constexpr wchar_t kTitle[] = L"Jotting glyphs";

class NoteWindowScale : public NoteWindowTest {
  protected:
    void SetUp() override {
        NoteWindowTest::SetUp();
        if (const int wanted = ScaleOfTheRun()) {
            ASSERT_EQ(SystemScale().dpi, wanted) << "the prefix's LogPixels";
        }
    }
};

struct Probe {
    const char* what;
    int x, y;  // 96-dpi units from the left or top; negative from the right or bottom (-1: the last pixel)
    std::uint32_t colour;
};

// A probe's pixel at a scale: the 96-dpi place scaled, counted from the edge it names.
int At(int v, int size, DisplayScale s) {
    return v >= 0 ? s.Px(v) : size - s.Px(-v);
}

std::string Mismatches(const ScreenCapture& shown, const std::vector<Probe>& probes, DisplayScale s) {
    std::string wrong;
    for (const Probe& p : probes) {
        const int x = At(p.x, shown.width, s);
        const int y = At(p.y, shown.height, s);
        char line[160];
        if (shown.At(x, y) != p.colour) {
            std::snprintf(line, sizeof(line), "%s at %d,%d: %06lX, want %06X; ", p.what, x, y,
                          static_cast<unsigned long>(shown.At(x, y)), static_cast<unsigned>(p.colour));
            wrong += line;
        }
    }
    return wrong;
}

// The face of a pinned yellow note at every scale, each probe where the 96-dpi design puts it times the
// scale. Some of them lie where the 100% face has paper or caption, so a face drawn at 100% on a monitor of
// another scale fails here.
const std::vector<Probe> kScaledFace = {
    {"caption left of the title", 3, 13, kYellowCaption},
    {"caption's last row", 3, 25, kYellowCaption},
    {"paper below the caption", 4, 27, kYellow},
    {"paper between border and edit", 4, 100, kYellow},
    {"close glyph, centre of the cross", -13, 13, kGlyph},
    {"close glyph, near its end", -16, 10, kGlyph},
    {"pin head", -38, 10, kGlyph},
    {"pin needle", -38, 15, kGlyph},
    {"pin zone below the glyph", -38, 23, kYellowCaption},
    {"grip, middle stroke", -6, -6, kGlyph},
    {"grip, outer stroke", -11, -6, kGlyph},
    {"paper left of the grip", -20, -6, kYellow},
};

// How many rows from the top are the caption's colour left of the title.
int CaptionRows(const ScreenCapture& shown) {
    int rows = 0;
    while (rows < shown.height && shown.At(3, rows) == kYellowCaption) ++rows;
    return rows;
}

RECT RectOf(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return r;
}

// The caption title as the note's caption font draws it with nothing to clip it.
TextInk WholeTitleInk(DisplayScale s) {
    LOGFONTW font{};
    font.lfHeight = -::MulDiv(10, s.dpi, 72);
    font.lfWeight = FW_BOLD;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    wcscpy_s(font.lfFaceName, L"Microsoft YaHei UI");
    return InkOfText(font, kTitle, DT_SINGLELINE | DT_NOPREFIX);
}

// What the note shows at the display's scale: a 300 x 200 note (96-dpi units) opens that size times the
// scale, with its caption band, glyphs, grip, title, edit and smallest size scaled, and saves as 300 x 200.
TEST_F(NoteWindowScale, FaceAndSizesFollowTheDisplaysScale) {
    const DisplayScale s = SystemScale();
    NoteRecord record = Sample("face", "Jotting glyphs\r\nsecond line");
    NoteWindow* note = Open(record);
    ASSERT_NE(note, nullptr);
    const RECT r = RectOf(note->window);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right - r.left, s.Px(300));
    EXPECT_EQ(r.bottom - r.top, s.Px(200));

    const ScreenCapture shown = CaptureWindowOnScreen(note->window);
    EXPECT_EQ(Mismatches(shown, kScaledFace, s), "");

    // The title whole: the ink in the band is what the caption font draws unclipped.
    const TextInk title = InkOfCapture(shown, RECT{s.Px(8), 1, shown.width - s.Px(54), s.Px(26) - 1});
    const TextInk whole = WholeTitleInk(s);
    EXPECT_NEAR(title.height, whole.height, 1) << "title cut by the band";
    EXPECT_NEAR(title.width, whole.width, 1);
    EXPECT_GE(InkLikeness(title, whole), 0.6);

    // The edit's margins and its font.
    RECT edit = RectOf(note->edit);
    ::MapWindowPoints(nullptr, note->window, reinterpret_cast<POINT*>(&edit), 2);
    // 8 units on the left and right, 4 below the caption band, 16 below: the 96-dpi layout's margins, with
    // those on the right and below what is left of 16 and 46 once the others are taken.
    EXPECT_EQ(edit.left, s.Px(8));
    EXPECT_EQ(edit.top, s.Px(26) + s.Px(4));
    EXPECT_EQ(edit.right, s.Px(300) - (s.Px(16) - s.Px(8)));
    EXPECT_EQ(edit.bottom, s.Px(200) - (s.Px(46) - s.Px(26) - s.Px(4)));
    LOGFONTW textFont{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(note->edit, WM_GETFONT, 0, 0)), sizeof(textFont),
                 &textFont);
    EXPECT_EQ(textFont.lfHeight, -::MulDiv(note->record.fontSize, s.dpi, 72));

    // The file keeps 96-dpi units, whatever the scale.
    ASSERT_TRUE(SaveNoteWindow(*note));
    NoteRecord saved = Stored("face");
    EXPECT_EQ(saved.w, 300);
    EXPECT_EQ(saved.h, 200);

    // The grip stops at 200 x 120 units; the strip is the band's height.
    ::SetCursorPos(r.right - 2, r.bottom - 2);
    ::SendMessageW(note->window, WM_LBUTTONDOWN, MK_LBUTTON,
                   MAKELPARAM(r.right - r.left - 2, r.bottom - r.top - 2));
    ASSERT_TRUE(note->resizing);
    ::SetCursorPos(r.left - 500, r.top - 500);
    ::SendMessageW(note->window, WM_MOUSEMOVE, MK_LBUTTON, 0);
    ::SendMessageW(note->window, WM_LBUTTONUP, 0, 0);
    const RECT smallest = RectOf(note->window);
    EXPECT_EQ(smallest.right - smallest.left, s.Px(200));
    EXPECT_EQ(smallest.bottom - smallest.top, s.Px(120));
    saved = Stored("face");
    EXPECT_EQ(saved.w, 200);
    EXPECT_EQ(saved.h, 120);
    ToggleRollUp(*note);
    const RECT strip = RectOf(note->window);
    EXPECT_EQ(strip.bottom - strip.top, s.Px(26));
    EXPECT_EQ(Stored("face").h, 120) << "a strip keeps the height an unroll returns to";
    ToggleRollUp(*note);
    EXPECT_EQ(RectOf(note->window).bottom - RectOf(note->window).top, s.Px(120));

    std::printf(
        "scale-table: dpi %d note %ldx%ld (expected %dx%d) caption %d (expected %d) smallest %ldx%ld "
        "(expected %dx%d) strip %ld (expected %d) title ink %dx%d (unclipped %dx%d)\n",
        s.dpi, r.right - r.left, r.bottom - r.top, s.Px(300), s.Px(200), CaptionRows(shown), s.Px(26),
        smallest.right - smallest.left, smallest.bottom - smallest.top, s.Px(200), s.Px(120),
        strip.bottom - strip.top, s.Px(26), title.width, title.height, whole.width, whole.height);
}

// A file from before notes scaled holds pixels of a 96-dpi monitor: at 100% it opens exactly as it did, and
// a note written at 100% opens on a monitor at 200% twice as many pixels wide, the same size to the eye.
TEST_F(NoteWindowScale, StoredSizeMeansTheSameToTheEyeAtEveryScale) {
    const DisplayScale s = SystemScale();
    struct Case {
        const char* id;
        int w, h;
        bool rollup;
    } cases[] = {{"wide", 320, 240, false}, {"odd", 301, 157, false}, {"strip", 250, 180, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        NoteRecord record = TestNote(c.id, "x", {200, 200, c.w, c.h});
        record.rollup = c.rollup;
        NoteWindow* note = Open(record);
        ASSERT_NE(note, nullptr);
        const RECT r = RectOf(note->window);
        EXPECT_EQ(r.right - r.left, s.Px(c.w));
        EXPECT_EQ(r.bottom - r.top, c.rollup ? s.Px(26) : s.Px(c.h));
        ASSERT_TRUE(SaveNoteWindow(*note));
        const NoteRecord saved = Stored(c.id);
        EXPECT_EQ(saved.w, c.w) << "opened and saved again, the size does not creep";
        EXPECT_EQ(saved.h, c.h);
        ::DestroyWindow(note->window);
    }
}

// An update from outside (the API, the manager's editor) gives sizes in the file's units: the window takes
// them times the scale, and saves them back unchanged.
TEST_F(NoteWindowScale, AnUpdatesSizeIsInUnitsToo) {
    const DisplayScale s = SystemScale();
    NoteWindow* note = Open(Sample("updated", "x"));
    ASSERT_NE(note, nullptr);
    note->record.x = 150;
    note->record.w = 250;
    note->record.h = 150;
    ApplyNotePlace(*note);
    const RECT r = RectOf(note->window);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.right - r.left, s.Px(250));
    EXPECT_EQ(r.bottom - r.top, s.Px(150));
    ASSERT_TRUE(SaveNoteWindow(*note));
    const NoteRecord saved = Stored("updated");
    EXPECT_EQ(saved.w, 250);
    EXPECT_EQ(saved.h, 150);
}

// A stored place opens as it is while 40 units of the caption band's width lie on the screen, in its pixels
// at the scale; with less the note comes inside.
TEST_F(NoteWindowScale, OpensWhereEnoughOfItsCaptionIsOnTheScreen) {
    const DisplayScale s = SystemScale();
    const int screen = ::GetSystemMetrics(SM_CXSCREEN);
    struct Case {
        const char* id;
        int x;
        int opened;
    } cases[] = {
        {"forty", screen - s.Px(40), screen - s.Px(40)},
        {"less", screen - s.Px(40) + 1, screen - s.Px(300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        NoteWindow* note = Open(TestNote(c.id, "x", {c.x, 200, 300, 200}));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(RectOf(note->window).left, c.opened);
        ::DestroyWindow(note->window);
    }
}

// A drag snaps to an edge within 10 units of the scale, in the monitor's pixels: to the work area's left
// edge and beside another note, and not from a little further.
TEST_F(NoteWindowScale, DragSnapsWithinTenUnitsAtTheScale) {
    const DisplayScale s = SystemScale();
    NoteWindow* other = Open(TestNote("other", "x", {600, 120, 200, 200}));
    ASSERT_NE(other, nullptr);
    const int otherRight = 600 + s.Px(200);
    struct Case {
        const char* what;
        int left;  // where the drag alone would put the note's left edge
        int snapped;
    } cases[] = {
        {"9 units from the work area's left edge", s.Px(9), 0},
        {"11 units from it", s.Px(11), s.Px(11)},
        {"9 units right of the other note", otherRight + s.Px(9), otherRight},
        {"11 units right of it", otherRight + s.Px(11), otherRight + s.Px(11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoteWindow* note = Open(Sample("dragged", "x"));
        ASSERT_NE(note, nullptr);
        const RECT start = RectOf(note->window);
        const POINT press{start.left + s.Px(100), start.top + s.Px(10)};
        ASSERT_TRUE(::SetCursorPos(press.x, press.y));
        ::SendMessageW(note->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(s.Px(100), s.Px(10)));
        ASSERT_TRUE(::SetCursorPos(press.x + c.left - start.left, press.y + 40));
        ::SendMessageW(note->window, WM_MOUSEMOVE, MK_LBUTTON, 0);
        ::SendMessageW(note->window, WM_LBUTTONUP, 0, 0);
        EXPECT_EQ(RectOf(note->window).left, c.snapped);
        ::DestroyWindow(note->window);
    }
}

// The suggested rectangle of a move to a monitor of another scale as Windows makes it: the window's size at
// the new scale, placed so that the cursor keeps its place on the window.
RECT SuggestedRect(const RECT& now, POINT cursor, int fromDpi, int toDpi) {
    const auto scaled = [&](LONG v) { return static_cast<LONG>(::MulDiv(v, toDpi, fromDpi)); };
    const LONG left = cursor.x - scaled(cursor.x - now.left);
    const LONG top = cursor.y - scaled(cursor.y - now.top);
    return {left, top, left + scaled(now.right - now.left), top + scaled(now.bottom - now.top)};
}

// Dragged onto a monitor of another scale: the note takes the system's rectangle and the new scale's face,
// the drag goes on from there without a jump, and neither its text nor its size in the file changes.
TEST_F(NoteWindowScale, DraggedOntoAnotherScaleTakesItWithoutAJump) {
    const DisplayScale from = SystemScale();
    const DisplayScale to{from.dpi == 192 ? 96 : 192};
    NoteWindow* note = Open(Sample("moved", "Jotting glyphs\r\nthe text stays"));
    ASSERT_NE(note, nullptr);
    const std::wstring textBefore = NoteEditText(note->edit);
    const RECT start = RectOf(note->window);
    const POINT press{start.left + from.Px(100), start.top + from.Px(10)};
    ASSERT_TRUE(::SetCursorPos(press.x, press.y));
    ::SendMessageW(note->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.Px(100), from.Px(10)));
    ASSERT_TRUE(note->dragging);
    ASSERT_TRUE(::SetCursorPos(press.x + 40, press.y + 30));
    ::SendMessageW(note->window, WM_MOUSEMOVE, MK_LBUTTON, 0);
    const RECT before = RectOf(note->window);
    ASSERT_EQ(before.left, start.left + 40);

    POINT cursor{};
    ::GetCursorPos(&cursor);
    RECT suggested = SuggestedRect(before, cursor, from.dpi, to.dpi);
    ::SendMessageW(note->window, WM_DPICHANGED, MAKEWPARAM(to.dpi, to.dpi),
                   reinterpret_cast<LPARAM>(&suggested));
    const RECT taken = RectOf(note->window);
    EXPECT_EQ(taken.left, suggested.left);
    EXPECT_EQ(taken.top, suggested.top);
    EXPECT_EQ(taken.right, suggested.right);
    EXPECT_EQ(taken.bottom, suggested.bottom);

    // The next step of the mouse moves the note by that step from where the system put it.
    ASSERT_TRUE(::SetCursorPos(cursor.x + 10, cursor.y + 5));
    ::SendMessageW(note->window, WM_MOUSEMOVE, MK_LBUTTON, 0);
    const RECT after = RectOf(note->window);
    EXPECT_EQ(after.left, suggested.left + 10);
    EXPECT_EQ(after.top, suggested.top + 5);
    EXPECT_EQ(after.right - after.left, suggested.right - suggested.left);
    ::SendMessageW(note->window, WM_LBUTTONUP, 0, 0);

    EXPECT_EQ(NoteEditText(note->edit), textBefore);
    const NoteRecord saved = Stored("moved");
    EXPECT_EQ(saved.body, "Jotting glyphs\r\nthe text stays");
    EXPECT_EQ(saved.w, 300);
    EXPECT_EQ(saved.h, 200);
    EXPECT_EQ(saved.x, after.left);
    EXPECT_EQ(saved.y, after.top);

    // The face is the new scale's, the title whole in its band, the edit in its margins with the new font,
    // all painted by the window on its own (no repaint forced).
    PumpMessagesFor(200);
    const ScreenCapture shown = CaptureWindowOnScreen(note->window);
    ASSERT_EQ(shown.width, to.Px(300));
    EXPECT_EQ(Mismatches(shown, kScaledFace, to), "");
    const TextInk title = InkOfCapture(shown, RECT{to.Px(8), 1, shown.width - to.Px(54), to.Px(26) - 1});
    EXPECT_NEAR(title.height, WholeTitleInk(to).height, 1);
    RECT edit = RectOf(note->edit);
    ::MapWindowPoints(nullptr, note->window, reinterpret_cast<POINT*>(&edit), 2);
    EXPECT_EQ(edit.left, to.Px(8));
    EXPECT_EQ(edit.top, to.Px(26) + to.Px(4));
    LOGFONTW textFont{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(note->edit, WM_GETFONT, 0, 0)), sizeof(textFont),
                 &textFont);
    EXPECT_EQ(textFont.lfHeight, -::MulDiv(note->record.fontSize, to.dpi, 72));
}

// A rolled-up note that reaches another scale stays a strip, at that scale's height.
TEST_F(NoteWindowScale, AStripStaysAStripAtTheNewScale) {
    const DisplayScale from = SystemScale();
    const DisplayScale to{from.dpi == 120 ? 144 : 120};
    NoteRecord record = Sample("strip", "x");
    record.rollup = true;
    NoteWindow* note = Open(record);
    ASSERT_NE(note, nullptr);
    const RECT now = RectOf(note->window);
    RECT suggested = SuggestedRect(now, POINT{now.left + 5, now.top + 5}, from.dpi, to.dpi);
    ::SendMessageW(note->window, WM_DPICHANGED, MAKEWPARAM(to.dpi, to.dpi),
                   reinterpret_cast<LPARAM>(&suggested));
    const RECT taken = RectOf(note->window);
    EXPECT_EQ(taken.bottom - taken.top, to.Px(26));
    EXPECT_FALSE(::IsWindowVisible(note->edit));
    const NoteRecord saved = Stored("strip");
    EXPECT_TRUE(saved.rollup);
    EXPECT_EQ(saved.w, 300);
    EXPECT_EQ(saved.h, 200);
    ToggleRollUp(*note);
    EXPECT_EQ(RectOf(note->window).bottom - RectOf(note->window).top, to.Px(200));
}

}  // namespace
}  // namespace dj::test
