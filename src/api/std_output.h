#pragma once
// Output of the command-line client, which is a windowed program: the standard handles it inherited, or else
// the console of its parent.
#include <string_view>

namespace dj {

enum class StdStream { Output, Error };

// Writes the bytes as they are (UTF-8, no conversion for a console) in one call whose result is ignored;
// without any usable handle the output is skipped silently.
void WriteStd(StdStream stream, std::string_view bytes);

}  // namespace dj
