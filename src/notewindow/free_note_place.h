#pragma once
// Where a new note goes: a place where it covers no other note and not the manager, while the work area
// has room for one. A new note that lands exactly on an older one hides it, and the user takes the two for
// one.
#include <optional>
#include <vector>

#include "notewindow/note_layout.h"
#include "notewindow/note_placement.h"

namespace dj {

// The places tried, in order: the cascade's (start, then step by step down and right, length of them), then
// a grid of step-sized cells over the work area, row by row from its top-left corner. The first place whose
// box lies wholly on workArea and overlaps none of taken is the answer; none when no place is free.
struct FreePlaceSearch {
    NoteRect workArea;
    int width = 0;
    int height = 0;
    NotePoint cascadeStart;
    int step = 28;
    int cascadeLength = 8;
};
std::optional<NotePoint> FreeNotePlace(const FreePlaceSearch& search, const std::vector<NoteRect>& taken);

}  // namespace dj
