#include "notes/note_color.h"

#include "platform/ascii_case.h"

namespace dj {

bool ParseColorHex(std::string_view rrggbb, std::uint32_t& color) {
    if (rrggbb.size() != 6) return false;
    std::uint32_t rgb = 0;
    for (char c : rrggbb) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return false;
        rgb = rgb * 16u + static_cast<std::uint32_t>(digit);
    }
    const std::uint32_t red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    color = red | (green << 8) | (blue << 16);
    return true;
}

std::string ColorHex(std::uint32_t color) {
    const unsigned channels[3] = {color & 0xFFu, (color >> 8) & 0xFFu, (color >> 16) & 0xFFu};
    std::string hex;
    hex.reserve(6);
    for (unsigned channel : channels) AppendHex(hex, channel, 2);
    return hex;
}

}  // namespace dj
