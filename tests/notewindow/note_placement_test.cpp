// Notes whose stored place is off every monitor open where the user can reach them.
#include "notewindow/note_placement.h"

#include <climits>

#include <gtest/gtest.h>

namespace dj {
namespace {

constexpr NoteScale k100{96};

const std::vector<NoteRect> kOneMonitor = {{0, 0, 1280, 1024}};
// A second monitor to the left, with a taskbar at its bottom.
const std::vector<NoteRect> kTwoMonitors = {{0, 0, 1920, 1040}, {-1280, 0, 0, 984}};

TEST(NotePlacement, ReachableCaptionStaysWhereItIs) {
    struct Case {
        NoteBox box;
        const std::vector<NoteRect>* areas;
    } cases[] = {
        {{180, 140, 320, 240}, &kOneMonitor},
        {{-280, 0, 320, 240}, &kOneMonitor},   // exactly 40 pixels of caption on screen
        {{1240, 0, 320, 240}, &kOneMonitor},   // 40 at the right edge
        {{100, 998, 320, 240}, &kOneMonitor},  // the caption's 26 rows are the last rows of the screen
        {{-900, 500, 320, 240}, &kTwoMonitors},
        {{-20, 100, 320, 240}, &kTwoMonitors},   // across the seam
        {{10, 10, 30, 26}, &kOneMonitor},        // narrower than 40: its whole width suffices
        {{100, 100, 4000, 3000}, &kOneMonitor},  // larger than the screen, caption visible
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.x << "," << c.box.y);
        EXPECT_TRUE(NoteCaptionReachable(c.box, *c.areas, k100));
        EXPECT_EQ(NoteOpenPosition(c.box, *c.areas, k100), (NotePoint{c.box.x, c.box.y}));
    }
}

TEST(NotePlacement, UnreachableCaptionMovesInsideTheNearestWorkArea) {
    struct Case {
        NoteBox box;
        const std::vector<NoteRect>* areas;
        NotePoint expected;
    } cases[] = {
        {{-281, 0, 320, 240}, &kOneMonitor, {0, 0}},  // 39 pixels visible: not enough
        {{1241, 10, 320, 240}, &kOneMonitor, {960, 10}},
        {{100, 999, 320, 240}, &kOneMonitor, {100, 784}},       // only 25 caption rows on screen
        {{100, -1, 320, 240}, &kOneMonitor, {100, 0}},          // the caption's top row above the screen
        {{5000, 5000, 320, 240}, &kOneMonitor, {960, 784}},     // far off: nearest corner
        {{-3000, 300, 320, 240}, &kTwoMonitors, {-1280, 300}},  // nearest is the left monitor
        {{2500, 300, 320, 240}, &kTwoMonitors, {1600, 300}},
        {{-1000, 1000, 320, 240}, &kTwoMonitors, {-1000, 744}},  // below the left monitor's taskbar
        {{100, -50, 4000, 3000}, &kOneMonitor, {0, 0}},  // larger and caption hidden: corner on screen
        {{INT_MAX, INT_MIN, INT_MAX, INT_MAX}, &kOneMonitor, {0, 0}},  // absurd file values
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.x << "," << c.box.y);
        EXPECT_FALSE(NoteCaptionReachable(c.box, *c.areas, k100));
        const NotePoint p = NoteOpenPosition(c.box, *c.areas, k100);
        EXPECT_EQ(p, c.expected);
        const NoteBox moved{p.x, p.y, c.box.width, c.box.height};
        EXPECT_TRUE(NoteCaptionReachable(moved, *c.areas, k100));
    }
}

TEST(NotePlacement, WithoutAnyMonitorNothingMoves) {
    EXPECT_EQ(NoteOpenPosition({-5000, -5000, 320, 240}, {}, k100), (NotePoint{-5000, -5000}));
}

// On a monitor at 200% the caption band is 52 pixels high and 80 of its width must show: what is enough at
// 100% is not there, in the monitor's own pixels.
TEST(NotePlacement, CaptionReachableInPixelsOfTheNotesScale) {
    struct Case {
        NoteBox box;
        NoteScale scale;
        bool reachable;
        NotePoint opened;
    } cases[] = {
        {{-560, 0, 640, 480}, {192}, true, {-560, 0}},    // 80 pixels of caption on screen
        {{-561, 0, 640, 480}, {192}, false, {0, 0}},      // 79
        {{100, 972, 640, 480}, {192}, true, {100, 972}},  // its 52 rows are the screen's last
        {{100, 973, 640, 480}, {192}, false, {100, 544}},
        {{100, 973, 400, 300}, {120}, true, {100, 973}},  // at 125% the band is 33 rows (32.5 rounded)
        {{100, 992, 400, 300}, {120}, false, {100, 724}},
        {{-1231, 0, 1280, 960}, {144}, false, {0, 0}},  // 49 < 60 pixels at 150%
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.x << "," << c.box.y << " at " << c.scale.dpi);
        EXPECT_EQ(NoteCaptionReachable(c.box, kOneMonitor, c.scale), c.reachable);
        EXPECT_EQ(NoteOpenPosition(c.box, kOneMonitor, c.scale), c.opened);
    }
}

}  // namespace
}  // namespace dj
