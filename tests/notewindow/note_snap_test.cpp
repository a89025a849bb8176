// A dragged note snaps to work-area edges and to other notes within ten pixels, and nowhere else.
#include <gtest/gtest.h>

#include <vector>

#include "notewindow/note_snap.h"

namespace dj {
namespace {

NoteRect Box(int x, int y, int width = 320, int height = 240) {
    return {x, y, x + width, y + height};
}

TEST(NoteSnap, EdgesWithinTenPixelsPullTheNote) {
    const std::vector<NoteRect> area = {{0, 0, 1920, 1040}};
    const NoteRect other = Box(600, 300);
    struct Case {
        const char* what;
        NoteRect moving;
        NotePoint place;
    } cases[] = {
        {"nothing near", Box(200, 200), {200, 200}},
        {"the work area's left and top", Box(7, -9), {0, 0}},
        {"the work area's right and bottom", Box(1592, 795), {1600, 800}},
        {"eleven pixels is too far", Box(11, 11), {11, 11}},
        {"beside the other on its right, tops in line", Box(926, 306), {920, 300}},
        {"beside the other on its left", Box(284, 450), {280, 450}},
        {"below the other, left edges in line", Box(595, 548), {600, 540}},
        {"the nearest edge wins", Box(918, 297), {920, 300}},
        // Level with the other's right edge but far below it: no pull across the gap.
        {"another note far away on the other axis", Box(926, 700), {926, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SnapNotePosition(c.moving, area, {other}), c.place);
    }
}

TEST(NoteSnap, AWorkAreaFarAwayDoesNotPull) {
    // Two monitors side by side: a note on the left one is not pulled to the right one's top.
    const std::vector<NoteRect> areas = {{0, 0, 1920, 1040}, {1920, 200, 3840, 1240}};
    EXPECT_EQ(SnapNotePosition(Box(400, 195), areas, {}), (NotePoint{400, 195}));
    EXPECT_EQ(SnapNotePosition(Box(1925, 195), areas, {}), (NotePoint{1920, 200}));
}

}  // namespace
}  // namespace dj
