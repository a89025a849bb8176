#pragma once
// Keeps a note where the user can reach it. A stored position may lie on a monitor that is gone (notes
// vanishing after a monitor was removed are a classic fault of desktop-note programs), so a note opens as
// stored only when a 40 x 26-pixel piece of its caption band (at 100%, scaled as the note is) lies on one
// monitor's work area; otherwise it is moved inside the nearest work area, keeping its size.
#include <vector>

#include "notewindow/note_layout.h"

namespace dj {

inline constexpr int kNoteMinVisibleCaptionWidth = 40;

// A note's place in screen pixels: its top-left corner and size, as stored (any values a file may hold).
struct NoteBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// True when enough of the caption band (its top rows at the note's scale) lies on one of the monitors' work
// areas. The box and the areas are screen pixels.
bool NoteCaptionReachable(const NoteBox& window, const std::vector<NoteRect>& workAreas, NoteScale scale);

// The top-left corner the note should open at: unchanged when its caption is reachable or when there is
// no work area at all; otherwise inside the work area nearest to the window (the one it overlaps most, or
// failing that the one at the shortest distance), with its top-left corner kept on that area when the
// note is larger than it.
struct NotePoint {
    int x = 0;
    int y = 0;
    bool operator==(const NotePoint&) const = default;
};
NotePoint NoteOpenPosition(const NoteBox& window, const std::vector<NoteRect>& workAreas, NoteScale scale);

}  // namespace dj
