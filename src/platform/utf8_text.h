#pragma once
// Well-formed UTF-8: the test, and the repair that answers use for texts they only echo.
#include <string>
#include <string_view>

namespace dj {

// No stray continuation bytes, no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);
// The text with every byte that does not belong to a well-formed sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace dj
