#include "commands/color_argument.h"

#include "notes/note_color.h"

namespace dj {

bool ParseColorArgument(std::string_view text, uint32_t& color) {
    // Callers may write the colour as the page does, with a leading '#'.
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    return ParseColorHex(text, color);
}

}  // namespace dj
