// Where new notes go: never on another note or the manager while the work area has room.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "notewindow/free_note_place.h"

namespace dj {
namespace {

FreePlaceSearch Search(int width = 320, int height = 240) {
    FreePlaceSearch search;
    search.workArea = {0, 0, 1024, 740};
    search.width = width;
    search.height = height;
    search.cascadeStart = {180, 140};
    return search;
}

NoteRect NoteAt(int x, int y, int width = 320, int height = 240) {
    return {x, y, x + width, y + height};
}

TEST(FreeNotePlace, TakesTheFirstFreePlaceOfTheCascadeThenOfTheGrid) {
    struct Case {
        const char* what;
        std::vector<NoteRect> taken;
        std::optional<NotePoint> place;
    } cases[] = {
        {"an empty desk: the cascade's start", {}, NotePoint{180, 140}},
        {"a note far away leaves the start free", {NoteAt(700, 480)}, NotePoint{180, 140}},
        // Every cascade place overlaps a note on the start: the grid's first free cell, right of it.
        {"a note on the start", {NoteAt(180, 140)}, NotePoint{504, 0}},
        {"touching edges do not overlap", {NoteAt(0, 0, 180, 740)}, NotePoint{180, 140}},
        {"the manager over the middle", {NoteRect{100, 60, 920, 620}}, std::nullopt},
        {"the manager on the right half", {NoteRect{512, 0, 1024, 740}}, NotePoint{180, 140}},
        {"the manager from the left edge to the start", {NoteRect{0, 0, 600, 740}}, NotePoint{616, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FreeNotePlace(Search(), c.taken), c.place);
    }
}

TEST(FreeNotePlace, NoPlaceWhenTheAreaIsFullOrTooSmall) {
    std::vector<NoteRect> full;
    for (int y = 0; y < 740; y += 240)
        for (int x = 0; x < 1024; x += 320) full.push_back(NoteAt(x, y));
    EXPECT_EQ(FreeNotePlace(Search(), full), std::nullopt);
    EXPECT_EQ(FreeNotePlace(Search(1100, 240), {}), std::nullopt) << "wider than the work area";
    EXPECT_EQ(FreeNotePlace(Search(0, 240), {}), std::nullopt);
}

TEST(FreeNotePlace, NotesPlacedOneAfterAnotherNeverOverlapUntilTheAreaIsFull) {
    std::vector<NoteRect> taken;
    for (std::optional<NotePoint> place; (place = FreeNotePlace(Search(), taken));) {
        ASSERT_LT(taken.size(), 9u) << "more 320 x 240 notes than 1024 x 740 can hold";
        const NoteRect box = NoteAt(place->x, place->y);
        for (const NoteRect& other : taken) {
            EXPECT_FALSE(box.left < other.right && other.left < box.right && box.top < other.bottom &&
                         other.top < box.bottom)
                << taken.size();
        }
        EXPECT_GE(box.left, 0);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.right, 1024);
        EXPECT_LE(box.bottom, 740);
        taken.push_back(box);
    }
    EXPECT_GE(taken.size(), 4u);
}

}  // namespace
}  // namespace dj
