// The arithmetic of a note window's face: geometry, zones, colours and the sizes a resize or roll-up gives.
#include "notewindow/note_layout.h"

#include <gtest/gtest.h>

namespace dj {
namespace {

// Integer division drops the fraction: 242 * 88 / 100 is 212.96 and gives 212, not 213. Red is the
// lowest byte, so 0xA8F2FF is red 255, green 242, blue 168.
TEST(NoteLayout, CaptionColourIsEachChannelTimes88Over100RoundedDown) {
    struct Case {
        std::uint32_t paper, caption;
    } cases[] = {
        {0xA8F2FF, (147u << 16) | (212u << 8) | 224u},  // default yellow RGB 255,242,168 -> 224,212,147
        {0xFFFFFF, 0xE0E0E0},                           // 255 -> 224
        {0x000000, 0x000000},
        {0x010203, 0x000102},  // 3 -> 2, 2 -> 1, 1 -> 0
        {0xECECEC, 0xCFCFCF},  // 236 -> 207
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper);
        EXPECT_EQ(NoteCaptionColor(c.paper), c.caption);
    }
}

// The edit starts at (8, 30) and leaves 8 pixels at the right and 16 at the bottom, so its size is
// width - 16 by height - 46. At width 50 that would be 34, which is raised to 40; at height 60 it
// would be 14, raised to 20.
TEST(NoteLayout, EditRectangleKeepsItsMinimumSize) {
    EXPECT_EQ(NoteEditRect(320, 240), (NoteRect{8, 30, 312, 224}));
    EXPECT_EQ(NoteEditRect(60, 240).Width(), 44);
    EXPECT_EQ(NoteEditRect(50, 240).Width(), 40);  // a 50-pixel note still gets a 40-pixel edit
    EXPECT_EQ(NoteEditRect(300, 70).Height(), 24);
    EXPECT_EQ(NoteEditRect(300, 60).Height(), 20);  // a 60-pixel note gets a 20-pixel edit
    EXPECT_EQ(NoteEditRect(0, 0), (NoteRect{8, 30, 48, 50}));
    EXPECT_EQ(NoteTitleRect(320), (NoteRect{8, 0, 266, 26}));
}

// In the 26 caption rows, Close takes the last 26 columns (294 to 319 here) and Pin the 24 before
// them (270 to 293). The grip is the last 16 by 16 pixels. The cases sit on both sides of these
// borders to catch an error of one pixel.
TEST(NoteLayout, ZonesOfAClick) {
    const int W = 320, H = 240;
    struct Case {
        int x, y;
        bool rolled;
        NoteZone zone;
    } cases[] = {
        {0, 0, false, NoteZone::Caption},        {W - 51, 25, false, NoteZone::Caption},
        {W - 50, 0, false, NoteZone::Pin},       {W - 27, 25, false, NoteZone::Pin},
        {W - 26, 0, false, NoteZone::Close},     {W - 1, 25, false, NoteZone::Close},
        {W - 1, 26, false, NoteZone::Body},  // the buttons end with the caption band
        {W - 16, H - 16, false, NoteZone::Grip}, {W - 1, H - 1, false, NoteZone::Grip},
        {W - 17, H - 1, false, NoteZone::Body},  {W - 1, H - 17, false, NoteZone::Body},
        {W - 1, H - 1, true, NoteZone::Body},  // no grip while rolled up
        {100, 100, false, NoteZone::Body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (c.rolled ? " rolled" : ""));
        EXPECT_EQ(NoteZoneAt(c.x, c.y, W, H, c.rolled), c.zone);
    }
}

// The hand follows the two buttons and the sizing arrow follows the grip, with the same borders as
// the zones. In the last case y = 20 is also within 16 rows of the strip's bottom, yet the button
// decides.
TEST(NoteLayout, CursorShapes) {
    const int W = 320, H = 240;
    EXPECT_EQ(NoteCursorAt(W - 1, H - 1, W, H, false), NoteCursor::SizeNwse);
    EXPECT_EQ(NoteCursorAt(W - 1, H - 1, W, H, true), NoteCursor::Arrow);
    EXPECT_EQ(NoteCursorAt(W - 50, 10, W, H, false), NoteCursor::Hand);
    EXPECT_EQ(NoteCursorAt(W - 1, 25, W, H, false), NoteCursor::Hand);
    EXPECT_EQ(NoteCursorAt(W - 51, 10, W, H, false), NoteCursor::Arrow);
    EXPECT_EQ(NoteCursorAt(W - 1, 26, W, H, false), NoteCursor::Arrow);
    // A rolled-up strip: the buttons keep their hand, nothing else changes the cursor.
    EXPECT_EQ(NoteCursorAt(W - 1, 20, W, 26, true), NoteCursor::Hand);
}

// The mouse movement is added to the starting size, then each side is held to its minimum: 320 -
// 120 is exactly 200, while -119 leaves 201. A size already too small grows even without movement.
TEST(NoteLayout, GripResizeStopsAt200By120) {
    EXPECT_EQ(NoteResizeSize({320, 240}, 30, 40), (NoteSize{350, 280}));
    EXPECT_EQ(NoteResizeSize({320, 240}, -1000, -1000), (NoteSize{200, 120}));
    EXPECT_EQ(NoteResizeSize({320, 240}, -120, -120), (NoteSize{200, 120}));
    EXPECT_EQ(NoteResizeSize({320, 240}, -119, -119), (NoteSize{201, 121}));
    EXPECT_EQ(NoteResizeSize({150, 100}, 0, 0), (NoteSize{200, 120}));  // below the minimum already
}

// The two functions treat a low height differently: rolling up raises 100 to 120, but unrolling
// replaces 119 with 240. A height that went through the first function therefore comes back
// unchanged from the second.
TEST(NoteLayout, RollUpKeepsAtLeast120AndUnrollBringsBack240WhenBelow) {
    EXPECT_EQ(NoteUnrolledHeightToKeep(100), 120);
    EXPECT_EQ(NoteUnrolledHeightToKeep(120), 120);
    EXPECT_EQ(NoteUnrolledHeightToKeep(300), 300);
    EXPECT_EQ(NoteHeightAfterUnroll(120), 120);
    EXPECT_EQ(NoteHeightAfterUnroll(119), 240);
    EXPECT_EQ(NoteHeightAfterUnroll(0), 240);
    EXPECT_EQ(NoteHeightAfterUnroll(500), 500);
}

// Only zero and negative sizes get the default, so a width of 1 stays 1. Alpha is kept from 30 to
// 255; outside that it becomes 235 instead of the nearest limit, so 29 gives 235, not 30.
TEST(NoteLayout, StoredSizeAndAlphaAsOpened) {
    EXPECT_EQ(NoteOpenWidth(0), 320);
    EXPECT_EQ(NoteOpenWidth(-5), 320);
    EXPECT_EQ(NoteOpenWidth(1), 1);
    EXPECT_EQ(NoteOpenHeight(0), 240);
    EXPECT_EQ(NoteOpenHeight(77), 77);
    struct Case {
        int stored, opened;
    } alphas[] = {{20, 235}, {29, 235}, {30, 30}, {255, 255}, {256, 235}, {300, 235}, {-1, 235}, {200, 200}};
    for (const Case& c : alphas) EXPECT_EQ(NoteOpenAlpha(c.stored), c.opened) << c.stored;
}

}  // namespace
}  // namespace dj
