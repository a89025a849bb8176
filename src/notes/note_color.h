#pragma once
// Colours leave the program as six hex digits RRGGBB (note files, JSON answers, the page) and live inside
// it in the COLORREF layout, red in the low byte. One pair of conversions serves every place.
#include <cstdint>
#include <string>
#include <string_view>

namespace dj {

// Exactly six hex digits (either case) read as RRGGBB; false, and color untouched, for anything else.
bool ParseColorHex(std::string_view rrggbb, std::uint32_t& color);

// Six upper-case hex digits RRGGBB of a COLORREF.
std::string ColorHex(std::uint32_t color);

}  // namespace dj
