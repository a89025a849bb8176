#pragma once
// Building blocks of every JSON answer: quoted strings and decimal integers appended to a text.
#include <cstdint>
#include <string>
#include <string_view>

namespace dj {

// Appends value as a quoted JSON string. Bytes below 0x20, the quote and the backslash are escaped; every
// other byte (0x7F and 0x80-0xFF included) is copied as it is, so UTF-8 passes through unchecked.
void AppendJsonString(std::string& out, std::string_view value);

// Decimal digits with a leading "-" for negative values and nothing else.
void AppendInt64(std::string& out, int64_t value);
void AppendUInt64(std::string& out, uint64_t value);

}  // namespace dj
