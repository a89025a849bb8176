#pragma once
// The arithmetic of a note window's face: its fixed geometry, the zones a click or the cursor falls in, the
// caption colour, the sizes that a grip resize and a roll-up may take. No Windows calls, so it also builds
// natively for the sanitizer tests.
//
// The sizes below are those of a monitor at 100% (96 dpi). The program is aware of each monitor's scale, so
// Windows does not stretch its windows: a note draws every size here times its monitor's DPI / 96
// (NoteScale).
//
// Units of a note's record (and so of its file and the API): x and y are screen pixels as the system gives
// them, since a position only has a meaning on the desktop's one pixel grid; w and h (and the height an
// unroll returns to) are 96-dpi units, so that a note keeps the size the user gave it when it opens on a
// monitor of another scale. Files written before notes scaled hold pixels of 96-dpi monitors, which are the
// same numbers: they keep their look at 100% and grow with the scale elsewhere.
#include <cstdint>

#include "platform/plain_geometry.h"

namespace dj {

inline constexpr int kNoteCaptionHeight = 26;     // caption band: rows 0..25; also the rolled-up height
inline constexpr int kNoteCloseZoneWidth = 26;    // x >= W - 26 in the caption
inline constexpr int kNoteButtonsZoneWidth = 50;  // pin and close together: x >= W - 50 in the caption
inline constexpr int kNoteGripSize = 16;          // x >= W - 16 and y >= H - 16 while unrolled
inline constexpr int kNoteDefaultWidth = 320;     // a record without size opens at 320 x 240
inline constexpr int kNoteDefaultHeight = 240;
inline constexpr int kNoteMinGripWidth = 200;  // the grip never makes a note smaller than 200 x 120
inline constexpr int kNoteMinGripHeight = 120;
inline constexpr int kNoteMinUnrolledHeight = 120;  // below this a roll-up keeps 120, an unroll gives 240
inline constexpr int kNoteFallbackAlpha = 235;      // opacity of a record whose alpha is out of 30..255

// Colours in COLORREF layout (0x00BBGGRR).
inline constexpr std::uint32_t kNoteTitleTextColor = 0x1E303A;
inline constexpr std::uint32_t kNoteGlyphColor = 0x3A505C;
inline constexpr std::uint32_t kNoteBodyTextColor = 0x192328;

using NoteRect = PlainRect;
using NoteSize = PlainSize;

inline constexpr int kNoteBaseDpi = 96;

// The scale of the monitor a note is on, as its DPI; rounded as platform/dpi_scale.h says.
struct NoteScale {
    int dpi = kNoteBaseDpi;  // 0 or less counts as 96
    int Px(int at96) const;  // 96-dpi units to this scale's pixels
    int Dips(int px) const;  // pixels of this scale to 96-dpi units
    bool operator==(const NoteScale&) const = default;
};

// Each channel of the paper colour times 88 / 100, rounded down: the caption band and the border.
std::uint32_t NoteCaptionColor(std::uint32_t paper);

// The caption band's height in pixels: also the height of a rolled-up strip.
int NoteCaptionHeight(NoteScale scale);

// The edit control's place in a client area of W x H pixels: never narrower than 40 nor lower than 20
// (96-dpi units).
NoteRect NoteEditRect(int clientWidth, int clientHeight, NoteScale scale);
NoteRect NoteTitleRect(int clientWidth, NoteScale scale);

// Where a client point falls. Grip only while unrolled; the buttons only inside the caption band.
enum class NoteZone { Body, Caption, Pin, Close, Grip };
NoteZone NoteZoneAt(int x, int y, int clientWidth, int clientHeight, bool rolledUp, NoteScale scale);

// The cursor shape for a client point: the grip's diagonal arrows, a hand over pin and close, else the arrow.
enum class NoteCursor { Arrow, Hand, SizeNwse };
NoteCursor NoteCursorAt(int x, int y, int clientWidth, int clientHeight, bool rolledUp, NoteScale scale);

// A grip resize in pixels: the size at the press plus the cursor's travel, never below 200 x 120 (96-dpi
// units).
NoteSize NoteResizeSize(NoteSize atPress, int dx, int dy, NoteScale scale);

// The height a roll-up remembers (the current height, at least 120) and the height an unroll gives back
// (the remembered one when it is at least 120, else 240), in 96-dpi units.
int NoteUnrolledHeightToKeep(int currentHeight);
int NoteHeightAfterUnroll(int rememberedHeight);

// What a stored record opens as (96-dpi units): a width or height of 0 or less becomes 320 or 240, an alpha
// outside 30..255 becomes 235.
int NoteOpenWidth(int storedWidth);
int NoteOpenHeight(int storedHeight);
int NoteOpenAlpha(int storedAlpha);

}  // namespace dj
