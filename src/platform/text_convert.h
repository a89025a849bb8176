#pragma once
// UTF-8 inside, UTF-16 at the Windows edge: the one conversion pair the whole program uses.
#include <string>
#include <string_view>

namespace dj {

// Both stop at the first NUL of the input and give empty text for empty or unconvertible input; invalid
// sequences become replacement characters, as the platform conversion does without flags.
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

}  // namespace dj
