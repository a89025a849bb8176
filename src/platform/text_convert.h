#pragma once
// UTF-8 inside, UTF-16 at the Windows edge: the one conversion pair the whole program uses.
#include <string>
#include <string_view>

namespace dj {

// Whether a NUL ends the text. Texts bound for Windows calls that take C strings end there; a page file or a
// child's output is taken whole, NULs included.
enum class Nuls { EndText, Kept };

// Both give empty text for empty or unconvertible input; invalid sequences become replacement characters,
// as the platform conversion does without flags.
std::string WideToUtf8(std::wstring_view text, Nuls nuls = Nuls::EndText);
std::wstring Utf8ToWide(std::string_view text, Nuls nuls = Nuls::EndText);

}  // namespace dj
