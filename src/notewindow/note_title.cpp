#include "notewindow/note_title.h"

namespace dj {

std::u16string NoteTitleFromText(std::u16string_view text) {
    const std::size_t end = text.find_first_of(u"\r\n");
    std::u16string_view line = text.substr(0, end);
    if (line.empty()) return u"便笺";
    if (line.size() <= kNoteTitleMaxUnits) return std::u16string(line);
    std::u16string title(line.substr(0, kNoteTitleMaxUnits));
    title.push_back(u'\u2026');
    return title;
}

}  // namespace dj
