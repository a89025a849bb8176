#pragma once
// The caption title of a note: the first line of its text, cut to 60 UTF-16 units with an ellipsis, or
// "便笺" when that line is empty. Counted in UTF-16 units because that is what the window shows.
#include <string>
#include <string_view>

namespace dj {

inline constexpr std::size_t kNoteTitleMaxUnits = 60;

std::u16string NoteTitleFromText(std::u16string_view text);

}  // namespace dj
