#pragma once
// Keys and command names compare ASCII case-insensitively: A-Z equal a-z and nothing else is folded, so
// bytes of UTF-8 sequences never match anything but themselves.
#include <string_view>

namespace dj {

constexpr unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

constexpr bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace dj
