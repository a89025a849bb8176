#include "api/json_append.h"

#include <charconv>

#include "platform/json_escape.h"

namespace dj {

void AppendJsonString(std::string& out, std::string_view value) {
    AppendJsonQuoted(out, value);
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
