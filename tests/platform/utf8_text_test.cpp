// The UTF-8 test and repair: every kind of malformed sequence, and well-formed text kept byte for byte.
#include <gtest/gtest.h>

#include "platform/utf8_text.h"

namespace dj {
namespace {

TEST(Utf8Text, WellFormedAndMalformedSequences) {
    struct Case {
        std::string text;
        bool valid;
        std::string repaired;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"", true, ""},
        {"plain ascii", true, "plain ascii"},
        {"\xE4\xBE\xBF\xE7\xAC\xBA \xF0\x9F\x98\x80", true, "\xE4\xBE\xBF\xE7\xAC\xBA \xF0\x9F\x98\x80"},
        {std::string("nul\0inside", 10), true, std::string("nul\0inside", 10)},
        {"caf\xE9", false, "caf" + r},               // Latin-1
        {"\x80", false, r},                          // stray continuation byte
        {"\xC3", false, r},                          // cut short at the end
        {"\xC3x", false, r + "x"},                   // cut short by another character
        {"\xC0\xAF", false, r + r},                  // overlong
        {"\xE0\x80\xAF", false, r + r + r},          // overlong, three bytes
        {"\xED\xA0\x80", false, r + r + r},          // surrogate
        {"\xF4\x90\x80\x80", false, r + r + r + r},  // above U+10FFFF
        {"\xFF\xFE", false, r + r},
        {"\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},  // the replacement character itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
        EXPECT_EQ(ValidUtf8(c.text), c.repaired) << c.text;
        EXPECT_TRUE(IsValidUtf8(ValidUtf8(c.text))) << c.text;
    }
}

}  // namespace
}  // namespace dj
