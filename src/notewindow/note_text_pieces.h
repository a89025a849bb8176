#pragma once
// A long text goes into a note's edit control a piece at a time. Wine's EDIT control wraps one long line in
// time quadratic in its length (0.5 s for 15,000 characters, 24 s for 60,000), on the thread that also
// answers every command; appending at the end rewraps only the last lines, so 60,000 characters in pieces of
// 2,048 take 0.5-1.2 s in all and at most some 50 ms a piece.
#include <cstddef>
#include <string_view>

namespace dj {

// What goes in at once, and each piece after it, in UTF-16 units.
inline constexpr std::size_t kNoteTextPieceUnits = 2048;

// Where the piece of text that starts at from and holds at most most units ends: never inside a surrogate
// pair and never between a CR and its LF, so that every piece is text the control shows as the whole would.
// Past from unless from is the end (a piece of one unit is all that fits when most is 1).
std::size_t NoteTextPieceEnd(std::u16string_view text, std::size_t from, std::size_t most);

}  // namespace dj
