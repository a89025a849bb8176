// The arithmetic of a note window's face: geometry, zones, colours and the sizes a resize or roll-up gives.
#include "notewindow/note_layout.h"

#include <gtest/gtest.h>

namespace dj {
namespace {

constexpr NoteScale k100{96};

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

TEST(NoteLayout, EditRectangleKeepsItsMinimumSize) {
    EXPECT_EQ(NoteEditRect(320, 240, k100), (NoteRect{8, 30, 312, 224}));
    EXPECT_EQ(NoteEditRect(60, 240, k100).Width(), 44);
    EXPECT_EQ(NoteEditRect(50, 240, k100).Width(), 40);  // a 50-pixel note still gets a 40-pixel edit
    EXPECT_EQ(NoteEditRect(300, 70, k100).Height(), 24);
    EXPECT_EQ(NoteEditRect(300, 60, k100).Height(), 20);  // a 60-pixel note gets a 20-pixel edit
    EXPECT_EQ(NoteEditRect(0, 0, k100), (NoteRect{8, 30, 48, 50}));
    EXPECT_EQ(NoteTitleRect(320, k100), (NoteRect{8, 0, 266, 26}));
}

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
        EXPECT_EQ(NoteZoneAt(c.x, c.y, W, H, c.rolled, k100), c.zone);
    }
}

TEST(NoteLayout, CursorShapes) {
    const int W = 320, H = 240;
    EXPECT_EQ(NoteCursorAt(W - 1, H - 1, W, H, false, k100), NoteCursor::SizeNwse);
    EXPECT_EQ(NoteCursorAt(W - 1, H - 1, W, H, true, k100), NoteCursor::Arrow);
    EXPECT_EQ(NoteCursorAt(W - 50, 10, W, H, false, k100), NoteCursor::Hand);
    EXPECT_EQ(NoteCursorAt(W - 1, 25, W, H, false, k100), NoteCursor::Hand);
    EXPECT_EQ(NoteCursorAt(W - 51, 10, W, H, false, k100), NoteCursor::Arrow);
    EXPECT_EQ(NoteCursorAt(W - 1, 26, W, H, false, k100), NoteCursor::Arrow);
    // A rolled-up strip: the buttons keep their hand, nothing else changes the cursor.
    EXPECT_EQ(NoteCursorAt(W - 1, 20, W, 26, true, k100), NoteCursor::Hand);
}

TEST(NoteLayout, GripResizeStopsAt200By120) {
    EXPECT_EQ(NoteResizeSize({320, 240}, 30, 40, k100), (NoteSize{350, 280}));
    EXPECT_EQ(NoteResizeSize({320, 240}, -1000, -1000, k100), (NoteSize{200, 120}));
    EXPECT_EQ(NoteResizeSize({320, 240}, -120, -120, k100), (NoteSize{200, 120}));
    EXPECT_EQ(NoteResizeSize({320, 240}, -119, -119, k100), (NoteSize{201, 121}));
    EXPECT_EQ(NoteResizeSize({150, 100}, 0, 0, k100), (NoteSize{200, 120}));  // below the minimum already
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

TEST(NoteLayout, ScaleRoundsToTheNearestPixelAndBack) {
    struct Case {
        int dpi, at96, px;
    } cases[] = {
        {96, 26, 26},   {120, 26, 33},   {144, 26, 39},   {192, 26, 52},  // 32.5 rounds up, as MulDiv does
        {120, 2, 3},    {144, 1, 2},     {120, 320, 400}, {144, 240, 360},
        {192, -7, -14}, {120, -26, -33},  // negative values round away from zero too
        {0, 50, 50},    {-1, 50, 50},     // no usable DPI counts as 100%
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at96 << " at " << c.dpi);
        EXPECT_EQ(NoteScale{c.dpi}.Px(c.at96), c.px);
    }
    // 96-dpi units come back unchanged from any scale of 100% or more, so a note's size in its file does
    // not creep by reopening or saving it.
    for (int dpi : {96, 120, 144, 168, 192, 240, 288}) {
        const NoteScale scale{dpi};
        for (int v = -50; v <= 2000; ++v) ASSERT_EQ(scale.Dips(scale.Px(v)), v) << v << " at " << dpi;
    }
    EXPECT_EQ(NoteScale{120}.Dips(377), 302);  // 301.6: a grip's odd pixel takes the nearest unit
}

TEST(NoteLayout, GeometryScalesWithTheMonitor) {
    struct Case {
        int dpi;
        int caption;
        NoteRect edit, title;  // in a client area of 640 x 480
        NoteSize smallest;
    } cases[] = {
        {96, 26, {8, 30, 632, 464}, {8, 0, 586, 26}, {200, 120}},
        {120, 33, {10, 38, 630, 460}, {10, 0, 572, 33}, {250, 150}},
        {144, 39, {12, 45, 628, 456}, {12, 0, 559, 39}, {300, 180}},
        {192, 52, {16, 60, 624, 448}, {16, 0, 532, 52}, {400, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        const NoteScale s{c.dpi};
        EXPECT_EQ(NoteCaptionHeight(s), c.caption);
        EXPECT_EQ(NoteEditRect(640, 480, s), c.edit);
        EXPECT_EQ(NoteTitleRect(640, s), c.title);
        EXPECT_EQ(NoteResizeSize({640, 480}, -2000, -2000, s), c.smallest);
        // The edit's margins mirror each other whatever the rounding.
        const NoteRect e = NoteEditRect(640, 480, s);
        EXPECT_EQ(640 - e.right, e.left);
    }
}

// The zones of a 640 x 480 client area at 200%: the 96-dpi zones, twice as large.
TEST(NoteLayout, ZonesAtTwiceTheScale) {
    const int W = 640, H = 480;
    const NoteScale s{192};
    struct Case {
        int x, y;
        bool rolled;
        NoteZone zone;
        NoteCursor cursor;
    } cases[] = {
        {W - 101, 51, false, NoteZone::Caption, NoteCursor::Arrow},
        {W - 100, 51, false, NoteZone::Pin, NoteCursor::Hand},
        {W - 53, 0, false, NoteZone::Pin, NoteCursor::Hand},
        {W - 52, 0, false, NoteZone::Close, NoteCursor::Hand},
        {W - 1, 52, false, NoteZone::Body, NoteCursor::Arrow},  // below the band
        {W - 32, H - 32, false, NoteZone::Grip, NoteCursor::SizeNwse},
        {W - 33, H - 1, false, NoteZone::Body, NoteCursor::Arrow},
        {W - 1, H - 33, false, NoteZone::Body, NoteCursor::Arrow},
        {W - 1, H - 1, true, NoteZone::Body, NoteCursor::Arrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (c.rolled ? " rolled" : ""));
        EXPECT_EQ(NoteZoneAt(c.x, c.y, W, H, c.rolled, s), c.zone);
        EXPECT_EQ(NoteCursorAt(c.x, c.y, W, H, c.rolled, s), c.cursor);
    }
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
