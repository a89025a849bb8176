#include "host/bridge/bridge_fields.h"

#include "platform/ascii_case.h"

#include <algorithm>
#include <limits>

namespace dj {

namespace {

// Position just after the first "key": (optionally followed by the opening quote), or npos.
size_t FindPattern(std::u16string_view text, std::u16string_view key, bool withQuote) {
    std::u16string pattern;
    pattern.reserve(key.size() + 4);
    pattern += u'"';
    pattern += key;
    pattern += u"\":";
    if (withQuote) pattern += u'"';
    const size_t at = text.find(pattern);
    return at == std::u16string_view::npos ? at : at + pattern.size();
}

size_t SkipBlanks(std::u16string_view text, size_t at) {
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
    return at;
}

}  // namespace

std::u16string ReadTextField(std::u16string_view text, std::u16string_view key) {
    size_t at = FindPattern(text, key, true);
    std::u16string value;
    if (at == std::u16string_view::npos) return value;
    while (at < text.size()) {
        const char16_t c = text[at++];
        if (c == u'"') break;
        if (c != u'\\') {
            value += c;
            continue;
        }
        if (at >= text.size()) break;  // a lone backslash at the very end stands for nothing
        const char16_t e = text[at++];
        switch (e) {
            case u'n':
                value += u'\n';
                break;
            case u'r':
                value += u'\r';
                break;
            case u't':
                value += u'\t';
                break;
            case u'u': {
                // Four characters are consumed in any case; the value counts as far as they are hex digits.
                const size_t end = std::min(at + 4, text.size());
                unsigned unit = 0;
                for (size_t i = at; i < end; ++i) {
                    const int digit = HexDigitValue(text[i]);
                    if (digit < 0) break;
                    unit = unit * 16 + static_cast<unsigned>(digit);
                }
                value += static_cast<char16_t>(unit);
                at = end;
                break;
            }
            default:
                value += e;
                break;  // \" \\ \/ and anything else: the character itself
        }
    }
    return value;
}

bool ReadBoolField(std::u16string_view text, std::u16string_view key, bool fallback) {
    size_t at = FindPattern(text, key, false);
    if (at == std::u16string_view::npos) return fallback;
    at = SkipBlanks(text, at);
    const std::u16string_view rest = text.substr(at);
    if (rest.substr(0, 4) == u"true") return true;
    if (rest.substr(0, 5) == u"false") return false;
    return fallback;
}

std::int64_t ReadIntField(std::u16string_view text, std::u16string_view key, std::int64_t fallback) {
    size_t at = FindPattern(text, key, false);
    if (at == std::u16string_view::npos) return fallback;
    at = SkipBlanks(text, at);
    bool negative = false;
    if (at < text.size() && text[at] == u'-') {
        negative = true;
        ++at;
    }
    if (at >= text.size() || text[at] < u'0' || text[at] > u'9') return fallback;
    // Accumulated as a negative number, which holds the most negative value too; saturates beyond range.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    bool saturated = false;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        const int digit = text[at] - u'0';
        if (value < (kMin + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated) return negative ? kMin : std::numeric_limits<std::int64_t>::max();
    if (negative) return value;
    return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

}  // namespace dj
