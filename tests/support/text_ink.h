#pragma once
// Whether text on the screen is drawn as glyphs or as the font's missing-glyph box. A font draws one and the
// same box for every character it has no glyph for, so a label of boxes is what the same font draws for a
// string of characters that no font has (U+E000, private use) in the label's place.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/screen_pixels.h"

namespace dj::test {

// The pixels that text marked, cropped to their bounding box.
struct TextInk {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> marked;  // rows top-down, 1 where the text marked the pixel
    int Count() const;
};

// What the font draws for the text (DrawTextW with the flags, in a box of the given width), black on white.
TextInk InkOfText(const LOGFONTW& font, const std::wstring& text, UINT drawFlags, int width = 1000);
// The marks inside a rectangle of a capture: pixels that differ clearly from the rectangle's top-left
// pixel, which is taken as the background.
TextInk InkOfCapture(const ScreenCapture& capture, const RECT& within);
// How alike two inks are: marked pixels in both over marked pixels in either (1 = the same marks), 0 when
// their sizes differ by more than a pixel.
double InkLikeness(const TextInk& a, const TextInk& b);
// The text with every character outside ASCII replaced by U+E000: where a font lacks the glyphs, it draws
// the text exactly as it draws this.
std::wstring MissingGlyphTwin(const std::wstring& text);

}  // namespace dj::test
