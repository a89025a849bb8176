#pragma once
// Colours as callers write them ("#FFCC00" or "ffcc00") into the COLORREF layout the notes keep.
#include <cstdint>
#include <string_view>

namespace dj {

// One optional leading '#', then exactly six hex digits RRGGBB; gives red + green*256 + blue*65536.
bool ParseColorArgument(std::string_view text, uint32_t& color);

}  // namespace dj
