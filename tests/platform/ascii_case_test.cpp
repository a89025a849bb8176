// ASCII case and hex digits alike for every character type: only A-Z fold, only 0-9 a-f A-F are digits.
#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace dj {
namespace {

TEST(AsciiCase, FoldsOnlyAsciiLettersOfEveryWidth) {
    EXPECT_EQ(AsciiLowered(std::string_view("AbZ-@[`{\xC3\x84")), "abz-@[`{\xC3\x84");
    EXPECT_EQ(AsciiLowered(std::wstring_view(L"AbZ\u00C4\u0130")), L"abz\u00C4\u0130");
    EXPECT_EQ(AsciiLowered(std::u16string_view(u"NOTE.Ä")), u"note.Ä");
    EXPECT_EQ(AsciiUpper('a'), 'A');
    EXPECT_EQ(AsciiUpper(L'z'), L'Z');
    EXPECT_EQ(AsciiUpper(u'\u00E4'), u'\u00E4');
}

TEST(AsciiCase, ComparesIgnoringOnlyAsciiCase) {
    struct Row {
        std::wstring a, b;
        bool equal;
    };
    const Row rows[] = {
        {L"--API", L"--api", true}, {L"Help", L"hELP", true},      {L"", L"", true},
        {L"abc", L"abcd", false},   {L"\u00C4", L"\u00E4", false},  // no folding beyond ASCII
        {L"[", L"{", false},  // 0x5B and 0x7B differ by 0x20 but are no letters
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a.begin(), row.a.end()));
        EXPECT_EQ(AsciiEqualsIgnoreCase(row.a, row.b), row.equal);
        EXPECT_EQ(AsciiEqualsIgnoreCase(std::u16string(row.a.begin(), row.a.end()),
                                        std::u16string(row.b.begin(), row.b.end())),
                  row.equal);
    }
    EXPECT_TRUE(AsciiEqualsIgnoreCase("PING", "ping"));
    EXPECT_FALSE(AsciiEqualsIgnoreCase("\xC3\xA4", "\xC3\x84"));
}

TEST(AsciiCase, HexDigitsBothWays) {
    EXPECT_EQ(HexDigitValue(L'f'), 15);
    EXPECT_EQ(HexDigitValue(u'A'), 10);
    EXPECT_EQ(HexDigitValue(L'g'), -1);
    EXPECT_EQ(HexDigitValue(static_cast<wchar_t>(0xFF10)), -1);  // a full-width digit is none
    EXPECT_EQ(HexDigit(10), 'A');
    EXPECT_EQ(HexDigit(0x1F, HexCase::Lower), 'f');
    std::u16string wide;
    AppendHex(wide, 0xD83D, 4, HexCase::Lower);
    EXPECT_EQ(wide, u"d83d");
    std::string narrow;
    AppendHex(narrow, 0x0A, 2);
    AppendHex(narrow, 0xBEEF, 4);
    EXPECT_EQ(narrow, "0ABEEF");
}

}  // namespace
}  // namespace dj
