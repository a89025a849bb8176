#pragma once
// Reading fields out of a page command text. The page kit writes flat JSON objects; the host does not parse
// JSON but looks for the first "key": pattern anywhere in the text, so a nested member would count too.
// Pure (UTF-16 units as char16_t), so it is tested natively and fuzzed.
#include <cstdint>
#include <string>
#include <string_view>

namespace dj {

// "key":"value" -> the value with its escapes resolved (\" \\ \n \r \t \uXXXX; any other escaped character
// stands for itself); runs to the closing unescaped quote or to the end of the text. Absent: empty.
std::u16string ReadTextField(std::u16string_view text, std::u16string_view key);
// "key": then blanks and tabs, then true or false; anything else or absent: fallback.
bool ReadBoolField(std::u16string_view text, std::u16string_view key, bool fallback);
// "key": then blanks and tabs, then an optional '-' and at least one decimal digit; otherwise fallback.
// Digits beyond the 64-bit range saturate.
std::int64_t ReadIntField(std::u16string_view text, std::u16string_view key, std::int64_t fallback);

}  // namespace dj
