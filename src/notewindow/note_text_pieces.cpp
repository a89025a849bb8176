#include "notewindow/note_text_pieces.h"

#include <algorithm>

namespace dj {

namespace {
bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
}  // namespace

std::size_t NoteTextPieceEnd(std::u16string_view text, std::size_t from, std::size_t most) {
    if (from >= text.size()) return text.size();
    std::size_t end = from + std::min(std::max<std::size_t>(most, 1), text.size() - from);
    if (end == text.size()) return end;
    // Each step back leaves at least one unit in the piece, so the fill always moves on.
    if (end - from > 1 && IsHighSurrogate(text[end - 1])) --end;
    if (end - from > 1 && text[end - 1] == u'\r' && text[end] == u'\n') --end;
    return end;
}

}  // namespace dj
