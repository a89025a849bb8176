/*
 * Appends quoted strings and decimal integers to the end of a caller's text. A table built at
 * compile time tells for each byte whether it must be escaped, so the string loop copies a whole
 * stretch of ordinary bytes with one append and breaks off only at an escape.
 */
#include "api/json_append.h"

#include <charconv>

namespace dj {

namespace {

// 0: copied as it is; otherwise the letter after the backslash ('u' for the \u00XX form).
constexpr unsigned char EscapeLetter(unsigned char c) {
    switch (c) {
        case 0x08:
            return 'b';
        case 0x09:
            return 't';
        case 0x0A:
            return 'n';
        case 0x0C:
            return 'f';
        case 0x0D:
            return 'r';
        case '"':
            return '"';
        case '\\':
            return '\\';
        default:
            return c < 0x20 ? 'u' : 0;
    }
}

struct EscapeTable {
    unsigned char letter[256];
    constexpr EscapeTable() : letter{} {
        for (int c = 0; c < 256; ++c) letter[c] = EscapeLetter(static_cast<unsigned char>(c));
    }
};
constexpr EscapeTable kEscapes;

}  // namespace

void AppendJsonString(std::string& out, std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Room for the two quotes and the bytes as they are; escapes may make the text grow further.
    out.reserve(out.size() + value.size() + 2);
    out.push_back('"');
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        const unsigned char letter = kEscapes.letter[c];
        if (letter == 0) continue;
        out.append(value.data() + run, i - run);
        run = i + 1;
        out.push_back('\\');
        out.push_back(static_cast<char>(letter));
        if (letter == 'u') {
            const char digits[4] = {'0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.append(digits, 4);
        }
    }
    out.append(value.data() + run, value.size() - run);
    out.push_back('"');
}

void AppendInt64(std::string& out, int64_t value) {
    // The longest int64_t text has 20 characters, sign included, so the conversion cannot run out
    // of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendUInt64(std::string& out, uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace dj
