#pragma once
// One painted picture of the page: top-down rows of 32-bit BGRA pixels, as GDI takes them.
#include <cstdint>
#include <vector>

namespace dj::webview {

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width * height
};

}  // namespace dj::webview
