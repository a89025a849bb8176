#pragma once
// JSON string escaping, one rule for every writer: the API's answers and the browser protocol (UTF-8), the
// bridge's messages to the page and the scripts the host installs (UTF-16 units). Whatever the options, the
// text a reader gets back is exactly the text given: only the spelling of the escapes differs.
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/ascii_case.h"

namespace dj {

// Which control characters take the two-character form; the others take \u00XX.
enum class JsonShortForms {
    All,         // \b \f \n \r \t
    LineAndTab,  // \n \r \t: all that the bridge's own field reader knows besides \uXXXX
    None,
};

struct JsonEscapeOptions {
    // Letters of the \u00XX digits.
    HexCase hexCase = HexCase::Upper;
    JsonShortForms shortForms = JsonShortForms::All;
    // Every unit above U+007E as \uXXXX too, so the text is plain ASCII (UTF-16 units only).
    bool asciiOnly = false;
    // UTF-8 only: a lone surrogate in its 3-byte form (ED A0-BF xx, as WTF-8 keeps it) as \uDXXX, which every
    // reader accepts; copied as it is otherwise.
    bool escapeLoneSurrogates = false;
};

namespace json_escape_detail {
// For each unit below 0x7F: 0 when it is copied, else the letter after the backslash with every short form
// in use ('u' for the \u00XX form). A table, since this runs for every byte of every answer.
struct EscapeLetters {
    char letter[0x7F] = {};
    constexpr EscapeLetters() {
        for (unsigned c = 0; c < 0x20; ++c) letter[c] = 'u';
        letter[0x08] = 'b';
        letter[0x09] = 't';
        letter[0x0A] = 'n';
        letter[0x0C] = 'f';
        letter[0x0D] = 'r';
        letter[static_cast<unsigned>('"')] = '"';
        letter[static_cast<unsigned>('\\')] = '\\';
    }
};
inline constexpr EscapeLetters kEscapeLetters;

constexpr char LetterFor(char allForms, JsonShortForms forms) {
    if (allForms == '"' || allForms == '\\' || forms == JsonShortForms::All) return allForms;
    if (forms == JsonShortForms::None || allForms == 'b' || allForms == 'f') return 'u';
    return allForms;
}
}  // namespace json_escape_detail

// Appends text escaped for the inside of a JSON string, without the quotes. Only the quote, the backslash
// and control characters (and what the options add) are escaped; the rest is copied unchecked.
template <typename Char>
void AppendJsonEscaped(std::basic_string<Char>& out, std::basic_string_view<Char> text,
                       const JsonEscapeOptions& options = {}) {
    using Unit = std::make_unsigned_t<Char>;
    const bool asciiOnly = options.asciiOnly;
    const bool loneSurrogates = options.escapeLoneSurrogates && sizeof(Char) == 1;
    size_t run = 0;  // start of the units not yet copied
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned unit = static_cast<Unit>(text[i]);
        char letter = 'u';
        size_t width = 1;
        if (unit < 0x7F) {
            letter = json_escape_detail::kEscapeLetters.letter[unit];
            if (letter == 0) continue;
            letter = json_escape_detail::LetterFor(letter, options.shortForms);
        } else if (unit == 0xED && loneSurrogates) {
            if (i + 2 >= text.size() || (static_cast<Unit>(text[i + 1]) & 0xE0u) != 0xA0u) continue;
            unit = 0xD000u | (static_cast<Unit>(text[i + 1]) & 0x3Fu) << 6 |
                   (static_cast<Unit>(text[i + 2]) & 0x3Fu);
            width = 3;
        } else if (!asciiOnly) {
            continue;
        }
        out.append(text.data() + run, i - run);
        run = i + width;
        i += width - 1;
        out += static_cast<Char>('\\');
        out += static_cast<Char>(letter);
        if (letter == 'u') {
            const Char digits[4] = {static_cast<Char>(HexDigit(unit >> 12, options.hexCase)),
                                    static_cast<Char>(HexDigit(unit >> 8, options.hexCase)),
                                    static_cast<Char>(HexDigit(unit >> 4, options.hexCase)),
                                    static_cast<Char>(HexDigit(unit, options.hexCase))};
            out.append(digits, 4);
        }
    }
    out.append(text.data() + run, text.size() - run);
}

// The same between quotes.
template <typename Char>
void AppendJsonQuoted(std::basic_string<Char>& out, std::basic_string_view<Char> text,
                      const JsonEscapeOptions& options = {}) {
    out.reserve(out.size() + text.size() + 2);
    out += static_cast<Char>('"');
    AppendJsonEscaped(out, text, options);
    out += static_cast<Char>('"');
}

}  // namespace dj
