#pragma once
// One painted picture of the page: top-down rows of 32-bit BGRA pixels, as GDI takes them.
#include <cstdint>
#include <vector>

namespace dj::webview {

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width * height
    // Numbered by the decoder; the rows [changedTop, changedBottom) are those that differ from the frame
    // numbered `base` (all rows when base is 0: no earlier frame of this size to compare with).
    std::uint64_t serial = 0;
    std::uint64_t base = 0;
    int changedTop = 0;
    int changedBottom = 0;
};

}  // namespace dj::webview
