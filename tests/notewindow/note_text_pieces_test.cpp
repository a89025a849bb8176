// Where the pieces of a long text end: never inside a surrogate pair or a CR LF, and always further on.
#include "notewindow/note_text_pieces.h"

#include <gtest/gtest.h>

#include <string>

namespace dj {
namespace {

TEST(NoteTextPieces, EndsWhereTheControlShowsTheSameText) {
    const std::u16string emoji = u"\U0001F600";  // a surrogate pair
    struct Case {
        const char* what;
        std::u16string text;
        std::size_t from, most, end;
    } cases[] = {
        {"a short text whole", u"abc", 0, 8, 3},
        {"a cut in plain text", u"abcdef", 0, 4, 4},
        {"from within the text", u"abcdef", 2, 3, 5},
        {"at the end already", u"abc", 3, 4, 3},
        {"past the end", u"abc", 7, 4, 3},
        {"not between the halves of a pair", u"abc" + emoji + u"d", 0, 4, 3},
        {"the pair whole when it fits", u"abc" + emoji + u"d", 0, 5, 5},
        {"not between CR and LF", u"abc\r\ndef", 0, 4, 3},
        {"after CR LF", u"abc\r\ndef", 0, 5, 5},
        {"a lone CR at the cut", u"abc\rdef", 0, 4, 4},
        {"one unit moves on even inside a pair", emoji + u"x", 0, 1, 1},
        {"one unit moves on even before an LF", u"\r\n", 0, 1, 1},
        {"most 0 takes one unit", u"abc", 1, 0, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(NoteTextPieceEnd(c.text, c.from, c.most), c.end) << c.what;
}

TEST(NoteTextPieces, PiecesPutTogetherGiveTheWholeText) {
    std::u16string text;
    for (int i = 0; i < 5000; ++i) text += i % 9 == 0 ? u"\r\n" : i % 5 == 0 ? u"\U0001F4DD" : u"便x";
    std::u16string joined;
    int pieces = 0;
    for (std::size_t at = 0; at < text.size(); ++pieces) {
        const std::size_t end = NoteTextPieceEnd(text, at, 7);
        ASSERT_GT(end, at);
        ASSERT_LE(end - at, 7u);
        joined += text.substr(at, end - at);
        at = end;
    }
    EXPECT_EQ(joined, text);
    EXPECT_GT(pieces, static_cast<int>(text.size() / 7));
}

}  // namespace
}  // namespace dj
