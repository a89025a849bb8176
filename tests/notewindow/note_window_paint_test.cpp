// What a note window looks like: pixels of real captures against the colours the design fixes.
#include <gtest/gtest.h>

#include <functional>

#include "note_window_fixture.h"
#include "notewindow/note_layout.h"
#include "support/message_pump.h"
#include "support/screen_pixels.h"

namespace dj::test {
namespace {

constexpr std::uint32_t kYellow = 0xA8F2FF;                                  // RGB 255, 242, 168
constexpr std::uint32_t kYellowCaption = (147u << 16) | (212u << 8) | 224u;  // RGB 224, 212, 147
constexpr std::uint32_t kGlyph = 0x3A505C;

struct Probe {
    const char* what;
    int x, y;  // negative: from the right or bottom edge (-1 is the last column or row)
    std::uint32_t colour;
};

void ExpectPixels(const Capture& capture, const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
        const int x = p.x < 0 ? capture.width + p.x : p.x;
        const int y = p.y < 0 ? capture.height + p.y : p.y;
        EXPECT_EQ(capture.At(x, y), p.colour) << p.what << " at " << x << "," << y << std::hex << " got "
                                              << capture.At(x, y) << " want " << p.colour;
    }
}

using NoteWindowPaint = NoteWindowTest;

// W = 300, H = 200: caption rows 0..25, border on column 0, row 0, column W-2 and row H-2.
std::vector<Probe> YellowFace(bool pin, bool grip) {
    std::vector<Probe> probes = {
        {"caption left of the title", 3, 13, kYellowCaption},
        {"caption right of the title", -60, 20, kYellowCaption},
        {"border, left column", 0, 100, kYellowCaption},
        {"border, right column", -2, 100, kYellowCaption},
        {"border, bottom row", 150, -2, kYellowCaption},
        {"outermost column keeps the paper", -1, 100, kYellow},
        {"outermost row keeps the paper", 150, -1, kYellow},
        {"paper between border and edit", 4, 100, kYellow},
        {"paper below the edit", 150, -8, kYellow},
        {"close glyph, centre of the cross", -13, 13, kGlyph},
        {"close glyph, a stroke", -16, 10, kGlyph},
        {"pin zone below the glyph", -38, 23, kYellowCaption},
    };
    // Pinned, the head is filled; unpinned, it is a ring around the caption's colour. The needle always.
    probes.push_back({"pin head", -38, 10, pin ? kGlyph : kYellowCaption});
    probes.push_back({"pin head's rim", -41, 10, kGlyph});
    probes.push_back({"pin needle", -38, 15, kGlyph});
    probes.push_back({"grip, middle stroke", -6, -6, grip ? kGlyph : kYellow});
    return probes;
}

TEST_F(NoteWindowPaint, DefaultYellowNoteInARealCapture) {
    NoteWindow* note = Open(Sample("face", "Title"));
    ASSERT_NE(note, nullptr);
    const Capture capture = CaptureWindow(note->window);
    ASSERT_EQ(capture.width, 300);
    ASSERT_EQ(capture.height, 200);
    ExpectPixels(capture, YellowFace(true, true));
    // The edit's own background, below its one line of text, is the paper too.
    ExpectPixels(capture, {{"edit background", 60, 150, kYellow}});
    // The title is drawn in its dark colour somewhere in the title rectangle.
    bool dark = false;
    for (int y = 0; y < 26 && !dark; ++y) {
        for (int x = 8; x < 300 - 54 && !dark; ++x) dark = (capture.At(x, y) & 0xFF) < 0x80;
    }
    EXPECT_TRUE(dark) << "title text";
}

TEST_F(NoteWindowPaint, PinOnlyWhileTopAndGripOnlyWhileUnrolled) {
    NoteRecord r = Sample("flags", "x");
    r.top = false;
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    ExpectPixels(CaptureWindow(note->window), YellowFace(false, true));

    note->record.top = true;
    ::InvalidateRect(note->window, nullptr, TRUE);
    ExpectPixels(CaptureWindow(note->window), YellowFace(true, true));

    ToggleRollUp(*note);
    const Capture rolled = CaptureWindow(note->window);
    ASSERT_EQ(rolled.height, 26);
    // The strip is all caption: no grip in its lower right corner, the close glyph still there.
    ExpectPixels(rolled, {{"no grip on the strip", -6, -6, kYellowCaption},
                          {"caption", 3, 13, kYellowCaption},
                          {"close glyph", -13, 13, kGlyph},
                          {"pin", -38, 10, kGlyph}});
}

TEST_F(NoteWindowPaint, ColourChangesRepaintPaperAndCaption) {
    NoteWindow* note = Open(Sample("blue", "x"));
    ASSERT_NE(note, nullptr);
    RunNoteMenuCommand(*note, kMenuBlue);  // RGB #CEE6FF
    const std::uint32_t blue = 0xFFE6CE;
    const std::uint32_t blueCaption = NoteCaptionColor(blue);
    EXPECT_EQ(blueCaption, (224u << 16) | (202u << 8) | 181u);  // RGB 181, 202, 224
    ExpectPixels(CaptureWindow(note->window), {{"caption", 3, 13, blueCaption},
                                               {"border", 0, 100, blueCaption},
                                               {"paper", 4, 100, blue},
                                               {"edit background", 60, 150, blue}});
}

// The screen's pixels of the note's client area against a fresh paint of the state it is in, outside the
// edit (which paints itself); empty when they agree, else where the first difference is.
std::string DifferenceFromAFreshPaint(const NoteWindow& note) {
    const ScreenCapture shown = CaptureWindowOnScreen(note.window);
    const Capture painted = PaintIntoMemory(note);
    if (shown.width != painted.width || shown.height != painted.height) return "the size differs";
    int differ = 0;
    std::string first;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const bool underEdit =
                !note.record.rollup && x >= 8 && x < shown.width - 8 && y >= 30 && y < shown.height - 16;
            if (underEdit || shown.At(x, y) == painted.At(x, y)) continue;
            if (differ++ == 0) first = " first at " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    return differ == 0 ? "" : std::to_string(differ) + " pixels differ," + first;
}

void PressAt(NoteWindow& note, int x, int y) {
    ::SetCursorPos(100 + x, 120 + y);
    ::SendMessageW(note.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}

void MovePointerBy(NoteWindow& note, int dx, int dy) {
    POINT p{};
    ::GetCursorPos(&p);
    ::SetCursorPos(p.x + dx, p.y + dy);
    ::SendMessageW(note.window, WM_MOUSEMOVE, MK_LBUTTON, 0);
}

void Release(NoteWindow& note) {
    ::SendMessageW(note.window, WM_LBUTTONUP, 0, 0);
}

// Each change as the user makes it, and the face on the screen after the window painted on its own (no
// repaint forced): the same as a fresh paint of the state it is in, pin and close glyphs where they belong.
TEST_F(NoteWindowPaint, EveryChangeOfSizeAndStateIsPaintedWhole) {
    struct Change {
        const char* what;
        std::function<void(NoteWindow&)> make;
    } changes[] = {
        {"grip pressed, pointer 60, 40 to the right and down",
         [](NoteWindow& n) {
             PressAt(n, 294, 194);
             MovePointerBy(n, 60, 40);
         }},
        {"and 30, 20 more", [](NoteWindow& n) { MovePointerBy(n, 30, 20); }},
        {"grip released", [](NoteWindow& n) { Release(n); }},
        {"grip pressed, pointer 120, 90 to the left and up",
         [](NoteWindow& n) {
             PressAt(n, 384, 254);
             MovePointerBy(n, -120, -90);
         }},
        {"grip released after 10, 10 more",
         [](NoteWindow& n) {
             MovePointerBy(n, -10, -10);
             Release(n);
         }},
        {"unpinned", [](NoteWindow& n) { PressAt(n, 260 - 38, 10); }},
        {"rolled up", [](NoteWindow& n) { ToggleRollUp(n); }},
        {"pinned while rolled up", [](NoteWindow& n) { PressAt(n, 260 - 38, 10); }},
        {"unrolled", [](NoteWindow& n) { ToggleRollUp(n); }},
        {"a new title from an update",
         [](NoteWindow& n) {
             NoteRecord updated = n.record;
             updated.body = "A title much longer than the one before";
             ApplyNoteRecord(n, updated, false);
         }},
    };
    NoteWindow* note = Open(Sample("changes", "Changes"));
    ASSERT_NE(note, nullptr);
    PumpMessagesFor(200);
    ASSERT_EQ(DifferenceFromAFreshPaint(*note), "");
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make(*note);
        PumpMessagesFor(200);
        EXPECT_EQ(DifferenceFromAFreshPaint(*note), "");
        const ScreenCapture shown = CaptureWindowOnScreen(note->window);
        const int W = shown.width;
        EXPECT_EQ(shown.At(W - 13, 13), kGlyph) << "close glyph";
        EXPECT_EQ(shown.At(W - 38, 15), kGlyph) << "pin needle";
        EXPECT_EQ(shown.At(W - 41, 10), kGlyph) << "pin head's rim";
        EXPECT_EQ(shown.At(W - 38, 10), note->record.top ? kGlyph : kYellowCaption) << "pin head";
    }
}

// Paint(HDC, RECT) alone gives what the window shows: the caption band and the margins around the edit
// are the same pixels in a memory bitmap as in the capture.
TEST_F(NoteWindowPaint, PaintingIntoMemoryMatchesTheWindow) {
    NoteWindow* note = Open(Sample("memory", "Memory"));
    ASSERT_NE(note, nullptr);
    const Capture shown = CaptureWindow(note->window);
    const Capture painted = PaintIntoMemory(*note);
    ASSERT_EQ(shown.width, painted.width);
    ASSERT_EQ(shown.height, painted.height);
    int differ = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const bool underEdit = x >= 8 && x < shown.width - 8 && y >= 30 && y < shown.height - 16;
            if (!underEdit && shown.At(x, y) != painted.At(x, y)) ++differ;
        }
    }
    EXPECT_EQ(differ, 0);
    ExpectPixels(painted, YellowFace(true, true));
}

}  // namespace
}  // namespace dj::test
