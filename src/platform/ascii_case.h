#pragma once
// ASCII rules that know nothing of locales. Keys and command names compare ASCII case-insensitively: A-Z
// equal a-z and nothing else is folded, so bytes of UTF-8 sequences (or UTF-16 units beyond ASCII) never
// match anything but themselves. Hex digits are 0-9, a-f and A-F only. Every rule takes any character
// type: char, unsigned char, char16_t, wchar_t.
#include <string>
#include <string_view>

namespace dj {

template <typename Char>
constexpr Char AsciiLower(Char c) {
    return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <typename Char>
constexpr Char AsciiUpper(Char c) {
    return (c >= Char('a') && c <= Char('z')) ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

// text with A-Z made a-z, for keys that compare ASCII case-insensitively.
template <typename Char>
std::basic_string<Char> AsciiLowered(std::basic_string_view<Char> text) {
    std::basic_string<Char> lower(text);
    for (Char& c : lower) c = AsciiLower(c);
    return lower;
}
inline std::string AsciiLowered(std::string_view text) {
    return AsciiLowered<char>(text);
}
inline std::wstring AsciiLowered(std::wstring_view text) {
    return AsciiLowered<wchar_t>(text);
}
inline std::u16string AsciiLowered(std::u16string_view text) {
    return AsciiLowered<char16_t>(text);
}

// The value of a hex digit, -1 for anything else. A negative char (a byte of a UTF-8 sequence) is no digit.
template <typename Char>
constexpr int HexDigitValue(Char c) {
    if (c >= Char('0') && c <= Char('9')) return static_cast<int>(c - Char('0'));
    if (c >= Char('a') && c <= Char('f')) return static_cast<int>(c - Char('a')) + 10;
    if (c >= Char('A') && c <= Char('F')) return static_cast<int>(c - Char('A')) + 10;
    return -1;
}

enum class HexCase { Upper, Lower };

// The hex digit of value's low four bits.
constexpr char HexDigit(unsigned value, HexCase letters = HexCase::Upper) {
    return (letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 15u];
}

// Appends the low digits * 4 bits of value as that many hex digits, most significant first.
template <typename Char>
void AppendHex(std::basic_string<Char>& out, unsigned value, int digits, HexCase letters = HexCase::Upper) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += static_cast<Char>(HexDigit(value >> shift, letters));
    }
}

template <typename Char>
constexpr bool AsciiEqualsIgnoreCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}
constexpr bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    return AsciiEqualsIgnoreCase<char>(a, b);
}
constexpr bool AsciiEqualsIgnoreCase(std::wstring_view a, std::wstring_view b) {
    return AsciiEqualsIgnoreCase<wchar_t>(a, b);
}
constexpr bool AsciiEqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    return AsciiEqualsIgnoreCase<char16_t>(a, b);
}

}  // namespace dj
