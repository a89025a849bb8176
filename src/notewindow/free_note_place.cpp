#include "notewindow/free_note_place.h"

namespace dj {

namespace {

bool Overlap(const NoteRect& a, const NoteRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const NoteRect& box, const NoteRect& area) {
    return box.left >= area.left && box.top >= area.top && box.right <= area.right &&
           box.bottom <= area.bottom;
}

}  // namespace

std::optional<NotePoint> FreeNotePlace(const FreePlaceSearch& search, const std::vector<NoteRect>& taken) {
    if (search.width <= 0 || search.height <= 0 || search.step <= 0) return std::nullopt;
    const auto freeAt = [&](int x, int y) {
        const NoteRect box{x, y, x + search.width, y + search.height};
        if (!Inside(box, search.workArea)) return false;
        for (const NoteRect& other : taken) {
            if (Overlap(box, other)) return false;
        }
        return true;
    };
    for (int k = 0; k < search.cascadeLength; ++k) {
        const int x = search.cascadeStart.x + search.step * k;
        const int y = search.cascadeStart.y + search.step * k;
        if (freeAt(x, y)) return NotePoint{x, y};
    }
    const NoteRect& area = search.workArea;
    for (int y = area.top; y + search.height <= area.bottom; y += search.step) {
        for (int x = area.left; x + search.width <= area.right; x += search.step) {
            if (freeAt(x, y)) return NotePoint{x, y};
        }
    }
    return std::nullopt;
}

}  // namespace dj
