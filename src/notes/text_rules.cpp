#include "notes/text_rules.h"

#include "platform/utf8_text.h"

namespace dj {

bool IsStorableText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && IsValidUtf8(text);
}

bool IsUsableFolderName(std::string_view name) {
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return IsValidUtf8(name);
}

}  // namespace dj
