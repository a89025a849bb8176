#include "notewindow/note_layout.h"

#include <algorithm>

#include "platform/dpi_scale.h"

namespace dj {

int NoteScale::Px(int at96) const {
    return ScaleToDpi(at96, dpi);
}

int NoteScale::Dips(int px) const {
    return UnscaleFromDpi(px, dpi);
}

int NoteCaptionHeight(NoteScale scale) {
    return scale.Px(kNoteCaptionHeight);
}

std::uint32_t NoteCaptionColor(std::uint32_t paper) {
    const std::uint32_t red = (paper & 0xFF) * 88 / 100;
    const std::uint32_t green = ((paper >> 8) & 0xFF) * 88 / 100;
    const std::uint32_t blue = ((paper >> 16) & 0xFF) * 88 / 100;
    return red | (green << 8) | (blue << 16);
}

NoteRect NoteEditRect(int clientWidth, int clientHeight, NoteScale scale) {
    const int left = scale.Px(8);
    const int top = NoteCaptionHeight(scale) + scale.Px(4);
    // The margins on the right and below are what is left of the 96-dpi layout's 16 and 46 once the left
    // margin and the top are taken, so that the edit sits centred however the pixels round.
    const int right = clientWidth - (scale.Px(16) - left);
    const int bottom = clientHeight - (scale.Px(46) - top);
    return {left, top, std::max(left + scale.Px(40), right), std::max(top + scale.Px(20), bottom)};
}

NoteRect NoteTitleRect(int clientWidth, NoteScale scale) {
    return {scale.Px(8), 0, clientWidth - scale.Px(54), NoteCaptionHeight(scale)};
}

namespace {

bool InGrip(int x, int y, int clientWidth, int clientHeight, bool rolledUp, NoteScale scale) {
    const int grip = scale.Px(kNoteGripSize);
    return !rolledUp && x >= clientWidth - grip && y >= clientHeight - grip;
}

}  // namespace

NoteZone NoteZoneAt(int x, int y, int clientWidth, int clientHeight, bool rolledUp, NoteScale scale) {
    if (y < NoteCaptionHeight(scale)) {
        if (x >= clientWidth - scale.Px(kNoteCloseZoneWidth)) return NoteZone::Close;
        if (x >= clientWidth - scale.Px(kNoteButtonsZoneWidth)) return NoteZone::Pin;
        return NoteZone::Caption;
    }
    if (InGrip(x, y, clientWidth, clientHeight, rolledUp, scale)) return NoteZone::Grip;
    return NoteZone::Body;
}

NoteCursor NoteCursorAt(int x, int y, int clientWidth, int clientHeight, bool rolledUp, NoteScale scale) {
    // The grip is tested first: on a note lower than the caption plus the grip both could claim a point.
    if (InGrip(x, y, clientWidth, clientHeight, rolledUp, scale)) return NoteCursor::SizeNwse;
    if (y < NoteCaptionHeight(scale) && x >= clientWidth - scale.Px(kNoteButtonsZoneWidth))
        return NoteCursor::Hand;
    return NoteCursor::Arrow;
}

NoteSize NoteResizeSize(NoteSize atPress, int dx, int dy, NoteScale scale) {
    return {std::max(scale.Px(kNoteMinGripWidth), atPress.width + dx),
            std::max(scale.Px(kNoteMinGripHeight), atPress.height + dy)};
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
