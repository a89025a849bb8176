#include "notewindow/note_snap.h"

#include <cstdlib>

namespace dj {

namespace {

// The best shift so far along one axis: the smallest in size, if any lies within the distance.
struct Shift {
    int distance;
    int value = 0;
    bool found = false;
    void Offer(int shift) {
        if (std::abs(shift) > distance || (found && std::abs(shift) >= std::abs(value))) return;
        value = shift;
        found = true;
    }
};

// Whether [a0, a1) and [b0, b1) come within distance of each other.
bool Near(int a0, int a1, int b0, int b1, int distance) {
    return a0 < b1 + distance && b0 < a1 + distance;
}

}  // namespace

NotePoint SnapNotePosition(const NoteRect& moving, const std::vector<NoteRect>& workAreas,
                           const std::vector<NoteRect>& others, int distance) {
    Shift dx{distance}, dy{distance};
    for (const NoteRect& area : workAreas) {
        if (!Near(moving.left, moving.right, area.left, area.right, distance) ||
            !Near(moving.top, moving.bottom, area.top, area.bottom, distance))
            continue;
        dx.Offer(area.left - moving.left);
        dx.Offer(area.right - moving.right);
        dy.Offer(area.top - moving.top);
        dy.Offer(area.bottom - moving.bottom);
    }
    for (const NoteRect& other : others) {
        if (Near(moving.top, moving.bottom, other.top, other.bottom, distance)) {
            dx.Offer(other.right - moving.left);   // beside it, on its right
            dx.Offer(other.left - moving.right);   // beside it, on its left
            dx.Offer(other.left - moving.left);    // left edges in line
            dx.Offer(other.right - moving.right);  // right edges in line
        }
        if (Near(moving.left, moving.right, other.left, other.right, distance)) {
            dy.Offer(other.bottom - moving.top);
            dy.Offer(other.top - moving.bottom);
            dy.Offer(other.top - moving.top);
            dy.Offer(other.bottom - moving.bottom);
        }
    }
    return {moving.left + dx.value, moving.top + dy.value};
}

}  // namespace dj
