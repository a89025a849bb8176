#pragma once
// ASCII rules that know nothing of locales. Keys and command names compare ASCII case-insensitively: A-Z
// equal a-z and nothing else is folded, so bytes of UTF-8 sequences never match anything but themselves.
// Hex digits are 0-9, a-f and A-F only.
#include <string>
#include <string_view>

namespace dj {

constexpr unsigned char AsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// text with A-Z made a-z, for keys that compare ASCII case-insensitively.
inline std::string AsciiLowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
    return lower;
}

// The value of a hex digit (any character type: char, unsigned char, char16_t, wchar_t), -1 for anything
// else. A negative char (a byte of a UTF-8 sequence) is no digit.
template <typename Char>
constexpr int HexDigitValue(Char c) {
    if (c >= Char('0') && c <= Char('9')) return static_cast<int>(c - Char('0'));
    if (c >= Char('a') && c <= Char('f')) return static_cast<int>(c - Char('a')) + 10;
    if (c >= Char('A') && c <= Char('F')) return static_cast<int>(c - Char('A')) + 10;
    return -1;
}

constexpr bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace dj
