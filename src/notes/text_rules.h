#pragma once
// What a text must be before the program stores it: note texts are UTF-8 without NUL, folder names also
// without control characters (the folder list and the note file keep one name per line).
#include <string_view>

namespace dj {

// Valid UTF-8 with no NUL byte: what a note window and a JSON answer carry unchanged.
bool IsStorableText(std::string_view text);
// Storable, and without the control characters U+0001..U+001F and U+007F.
bool IsUsableFolderName(std::string_view name);

}  // namespace dj
