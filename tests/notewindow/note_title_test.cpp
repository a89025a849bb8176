// Caption titles: the first line, "便笺" for an empty one, 60 UTF-16 units and an ellipsis at most.
#include "notewindow/note_title.h"

#include <gtest/gtest.h>

namespace dj {
namespace {

TEST(NoteTitle, Rules) {
    const std::u16string sixty(60, u'字');
    const std::u16string sixtyOne(61, u'字');
    struct Case {
        std::u16string text, title;
    } cases[] = {
        {u"购物清单\r\n牛奶", u"购物清单"},
        {u"first\nsecond", u"first"},
        {u"only\rline", u"only"},
        {u"", u"便笺"},
        {u"\r\nsecond line", u"便笺"},  // an empty first line
        {u"\nx", u"便笺"},
        {sixty, sixty},
        {sixtyOne, sixty + u"\u2026"},
        {sixtyOne + u"\r\nmore", sixty + u"\u2026"},
        {u"  blanks stay  ", u"  blanks stay  "},
    };
    for (const Case& c : cases) EXPECT_EQ(NoteTitleFromText(c.text), c.title);
}

TEST(NoteTitle, CountsUtf16Units) {
    // 59 letters and one character outside the BMP make 61 units: cut after 60 units.
    std::u16string text(59, u'a');
    text += u"\U0001F600";
    const std::u16string title = NoteTitleFromText(text);
    ASSERT_EQ(title.size(), 61u);
    EXPECT_EQ(title.back(), u'\u2026');
}

}  // namespace
}  // namespace dj
