#pragma once
// The PNG pictures that Chromium sends (8-bit RGB or RGBA, not interlaced) decoded straight into 32-bit
// BGRA rows. Under Wine the platform's imaging component takes 5-6 ms for an 880 x 660 frame, most of a
// frame's road; this decoder takes a fraction of that. Anything else it refuses, and the caller falls back
// to the platform's decoder.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dj::webview {

struct PngSize {
    int width = 0;
    int height = 0;
};

class PngDecoder {
  public:
    // The picture's size, when the bytes are a PNG of a kind this decoder reads.
    static std::optional<PngSize> ReadSize(std::string_view png);

    // Writes the picture's rows of BGRA pixels (alpha as stored, 0xFF without it), row y at
    // target + y * stridePixels; the target holds at least height such rows. False when the bytes are no
    // PNG it reads or are damaged: the target may then be partly written.
    bool Decode(std::string_view png, std::uint32_t* target, std::size_t stridePixels);

  private:
    // Kept from one picture to the next: the frames of a page are all of one size.
    std::vector<std::uint8_t> compressed_;  // the IDAT chunks joined, when there are several
    std::vector<std::uint8_t> window_;      // the inflater's window
    std::vector<std::uint8_t> rows_;        // two unfiltered rows: the one above and the one being made
};

}  // namespace dj::webview
