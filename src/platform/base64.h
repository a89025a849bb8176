#pragma once
// Base64 (RFC 4648, '+' and '/', padded): the browser protocol carries bodies and frames this way, and
// the page's icon travels as a data URL.
#include <optional>
#include <string>
#include <string_view>

namespace dj {

std::string EncodeBase64(std::string_view bytes);
// Padding is optional; any other character than the alphabet refuses the whole text.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace dj
