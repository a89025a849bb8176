#include "notewindow/note_layout.h"

#include <algorithm>

namespace dj {

std::uint32_t NoteCaptionColor(std::uint32_t paper) {
    const std::uint32_t red = (paper & 0xFF) * 88 / 100;
    const std::uint32_t green = ((paper >> 8) & 0xFF) * 88 / 100;
    const std::uint32_t blue = ((paper >> 16) & 0xFF) * 88 / 100;
    return red | (green << 8) | (blue << 16);
}

NoteRect NoteEditRect(int clientWidth, int clientHeight) {
    const int left = 8;
    const int top = kNoteCaptionHeight + 4;
    return {left, top, left + std::max(40, clientWidth - 16), top + std::max(20, clientHeight - 46)};
}

NoteRect NoteTitleRect(int clientWidth) {
    return {8, 0, clientWidth - 54, kNoteCaptionHeight};
}

NoteZone NoteZoneAt(int x, int y, int clientWidth, int clientHeight, bool rolledUp) {
    if (y < kNoteCaptionHeight) {
        if (x >= clientWidth - kNoteCloseZoneWidth) return NoteZone::Close;
        if (x >= clientWidth - kNoteButtonsZoneWidth) return NoteZone::Pin;
        return NoteZone::Caption;
    }
    if (!rolledUp && x >= clientWidth - kNoteGripSize && y >= clientHeight - kNoteGripSize)
        return NoteZone::Grip;
    return NoteZone::Body;
}

NoteCursor NoteCursorAt(int x, int y, int clientWidth, int clientHeight, bool rolledUp) {
    // The grip is tested first: on a note lower than the caption plus the grip both could claim a point.
    if (!rolledUp && x >= clientWidth - kNoteGripSize && y >= clientHeight - kNoteGripSize)
        return NoteCursor::SizeNwse;
    if (y < kNoteCaptionHeight && x >= clientWidth - kNoteButtonsZoneWidth) return NoteCursor::Hand;
    return NoteCursor::Arrow;
}

NoteSize NoteResizeSize(NoteSize atPress, int dx, int dy) {
    return {std::max(kNoteMinGripWidth, atPress.width + dx),
            std::max(kNoteMinGripHeight, atPress.height + dy)};
}

int NoteUnrolledHeightToKeep(int currentHeight) {
    return std::max(kNoteMinUnrolledHeight, currentHeight);
}

int NoteHeightAfterUnroll(int rememberedHeight) {
    return rememberedHeight >= kNoteMinUnrolledHeight ? rememberedHeight : kNoteDefaultHeight;
}

int NoteOpenWidth(int storedWidth) {
    return storedWidth <= 0 ? kNoteDefaultWidth : storedWidth;
}
int NoteOpenHeight(int storedHeight) {
    return storedHeight <= 0 ? kNoteDefaultHeight : storedHeight;
}
int NoteOpenAlpha(int storedAlpha) {
    return (storedAlpha < 30 || storedAlpha > 255) ? kNoteFallbackAlpha : storedAlpha;
}

}  // namespace dj
