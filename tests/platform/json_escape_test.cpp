// JSON escaping under each set of options: what is escaped, how it is spelled, and that nothing else is
// touched.
#include "platform/json_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace dj {
namespace {

// Each row pairs one text with one option set, so a change to a default or to a single option
// fails in the row that names it.
TEST(JsonEscape, Utf8UnderEachOptionSet) {
    // The rows using this pin the defaults: upper-case hex digits, all five short forms, 0x7F and
    // lone surrogates copied as they are.
    const JsonEscapeOptions standard;
    const JsonEscapeOptions lower{.hexCase = HexCase::Lower};
    const JsonEscapeOptions surrogates{.hexCase = HexCase::Lower, .escapeLoneSurrogates = true};
    const JsonEscapeOptions noShortForms{.shortForms = JsonShortForms::None};
    const JsonEscapeOptions lineAndTab{.shortForms = JsonShortForms::LineAndTab};
    struct Row {
        const char* name;
        std::string text;
        JsonEscapeOptions options;
        std::string escaped;
    };
    // The surrogate rows sit on the boundary: ED A0 80 decodes to 0xD000 + (0x20 << 6) = 0xD800,
    // the first surrogate, while ED 9F BF gives 0xD7FF, one below it. The row with a NUL passes
    // its length, since the literal alone would end there.
    const Row rows[] = {
        {"plain and UTF-8 untouched", "a \xE4\xB8\xAD\x7F", standard, "a \xE4\xB8\xAD\x7F"},
        {"quote and backslash", "\"\\", standard, "\\\"\\\\"},
        {"short forms", "\b\f\n\r\t", standard, "\\b\\f\\n\\r\\t"},
        {"other controls", std::string("\0\x1F", 2), standard, "\\u0000\\u001F"},
        {"lower-case digits", "\x1F", lower, "\\u001f"},
        {"controls without short forms", "\n\t", noShortForms, "\\u000A\\u0009"},
        {"only line and tab short", "\b\f\n\r\t", lineAndTab, "\\u0008\\u000C\\n\\r\\t"},
        {"a lone surrogate as an escape", "a\xED\xA0\x80z", surrogates, "a\\ud800z"},
        {"a lone surrogate kept when not asked", "\xED\xA0\x80", standard, "\xED\xA0\x80"},
        {"a Hangul syllable (ED 9F BF) is no surrogate", "\xED\x9F\xBF", surrogates, "\xED\x9F\xBF"},
        {"a cut surrogate at the end is copied", "\xED\xA0", surrogates, "\xED\xA0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Text already in the output must survive, as escaping appends and does not assign.
        std::string out = "[";
        AppendJsonEscaped<char>(out, row.text, row.options);
        EXPECT_EQ(out, "[" + row.escaped);
    }
    // The quoted form adds the outer quotes itself: three characters in, six out.
    std::string quoted;
    AppendJsonQuoted<char>(quoted, "a\"b");
    EXPECT_EQ(quoted, "\"a\\\"b\"");
}

TEST(JsonEscape, Utf16UnitsAndTheAsciiOnlyForm) {
    const JsonEscapeOptions asciiOnly{
        .hexCase = HexCase::Lower, .shortForms = JsonShortForms::None, .asciiOnly = true};
    struct Row {
        std::u16string text;
        JsonEscapeOptions options;
        std::u16string escaped;
    };
    // U+1F600 is two UTF-16 units, D83D and DE00, and each gets its own escape. In the ASCII-only
    // form ~ (0x7E) stays and 0x7F is escaped.
    const Row rows[] = {
        {u"a\"\\\u4e2d\x01\b", {}, u"a\\\"\\\\\u4e2d\\u0001\\b"},
        {u"\u4e2d\U0001F600~\x7f\n", asciiOnly, u"\\u4e2d\\ud83d\\ude00~\\u007f\\u000a"},
        {std::u16string(1, u'\xD800'), {}, std::u16string(1, u'\xD800')},
    };
    for (const Row& row : rows) {
        std::u16string out;
        AppendJsonEscaped<char16_t>(out, row.text, row.options);
        EXPECT_EQ(out, row.escaped);
    }
}

}  // namespace
}  // namespace dj
