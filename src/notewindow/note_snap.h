#pragma once
// A note being dragged snaps to the edges of the work area and of other notes once it comes within a few
// pixels of them, so that notes line up without pixel hunting.
#include <vector>

#include "notewindow/note_layout.h"
#include "notewindow/note_placement.h"

namespace dj {

inline constexpr int kNoteSnapDistance = 10;

// The top-left corner for a note whose box would be moving: each axis moves by the smallest shift, at most
// distance pixels, that puts one of its edges on an edge of a work area (from inside) or of another note
// (beside it, or in line with it). Another note counts only where the two boxes lie within distance of each
// other across that axis, so that a note far above does not pull. Unchanged where nothing is that close.
NotePoint SnapNotePosition(const NoteRect& moving, const std::vector<NoteRect>& workAreas,
                           const std::vector<NoteRect>& others, int distance = kNoteSnapDistance);

}  // namespace dj
