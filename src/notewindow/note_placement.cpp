#include "notewindow/note_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace dj {
namespace {

// Rectangles in 64 bits: stored coordinates come from files and may be anything, so x + width may not
// fit an int.
struct WideRect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};

WideRect Widen(const NoteRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

std::int64_t OverlapWidth(const WideRect& a, const WideRect& b) {
    return std::max<std::int64_t>(0, std::min(a.right, b.right) - std::max(a.left, b.left));
}
std::int64_t OverlapHeight(const WideRect& a, const WideRect& b) {
    return std::max<std::int64_t>(0, std::min(a.bottom, b.bottom) - std::max(a.top, b.top));
}

// Squared gap between two rectangles; 0 when they touch or overlap. In double: the gaps reach 2^33.
double GapSquared(const WideRect& a, const WideRect& b) {
    std::int64_t dx = 0, dy = 0;
    if (a.right <= b.left)
        dx = b.left - a.right;
    else if (b.right <= a.left)
        dx = a.left - b.right;
    if (a.bottom <= b.top)
        dy = b.top - a.bottom;
    else if (b.bottom <= a.top)
        dy = a.top - b.bottom;
    return static_cast<double>(dx) * static_cast<double>(dx) +
           static_cast<double>(dy) * static_cast<double>(dy);
}

WideRect WindowRect(const NoteBox& box) {
    const std::int64_t width = std::max(0, box.width);
    const std::int64_t height = std::max(0, box.height);
    return {box.x, box.y, box.x + width, box.y + height};
}

// Keeps [start, start + length) inside [low, high); a longer span starts at low.
int Fit(std::int64_t start, std::int64_t length, int low, int high) {
    const std::int64_t last = std::max<std::int64_t>(low, std::int64_t{high} - length);
    return static_cast<int>(std::clamp<std::int64_t>(start, low, last));
}

}  // namespace

bool NoteCaptionReachable(const NoteBox& window, const std::vector<NoteRect>& workAreas, NoteScale scale) {
    const int captionHeight = NoteCaptionHeight(scale);
    WideRect caption = WindowRect(window);
    caption.bottom = caption.top + captionHeight;
    // A note narrower than 40 pixels can show no more than its full width.
    const std::int64_t needWidth =
        std::clamp<std::int64_t>(caption.right - caption.left, 1, scale.Px(kNoteMinVisibleCaptionWidth));
    for (const NoteRect& area : workAreas) {
        const WideRect a = Widen(area);
        if (OverlapWidth(caption, a) >= needWidth && OverlapHeight(caption, a) >= captionHeight) return true;
    }
    return false;
}

NotePoint NoteOpenPosition(const NoteBox& window, const std::vector<NoteRect>& workAreas, NoteScale scale) {
    if (workAreas.empty() || NoteCaptionReachable(window, workAreas, scale)) return {window.x, window.y};
    const WideRect rect = WindowRect(window);
    const NoteRect* nearest = nullptr;
    double bestOverlap = 0;
    double bestGap = std::numeric_limits<double>::infinity();
    for (const NoteRect& area : workAreas) {
        const WideRect a = Widen(area);
        const double overlap =
            static_cast<double>(OverlapWidth(rect, a)) * static_cast<double>(OverlapHeight(rect, a));
        const double gap = GapSquared(rect, a);
        const bool better = overlap > 0 ? overlap > bestOverlap : (bestOverlap == 0 && gap < bestGap);
        if (better) {
            nearest = &area;
            bestOverlap = overlap;
            bestGap = gap;
        }
    }
    return {Fit(window.x, rect.right - rect.left, nearest->left, nearest->right),
            Fit(window.y, rect.bottom - rect.top, nearest->top, nearest->bottom)};
}

}  // namespace dj
