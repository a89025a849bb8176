#pragma once
// Percent-decoding of URL paths, for the page's own resources and the mapped media folders alike.
#include <string>
#include <string_view>

#include "platform/ascii_case.h"

namespace dj {

// Every '%' followed by two hexadecimal digits becomes that byte; everything else ('+' too) stays. Decoded
// once: "%2541" gives "%41".
inline std::string PercentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int high = i + 2 < text.size() && text[i] == '%' ? HexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (low >= 0) {
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

}  // namespace dj
