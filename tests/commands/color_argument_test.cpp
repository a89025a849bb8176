#include <gtest/gtest.h>

#include "commands/note_arguments.h"

namespace dj {
namespace {

TEST(ColorArgument, AcceptsSixHexDigitsWithOptionalHash) {
    const std::pair<const char*, uint32_t> accepted[] = {
        {"#ffcc00", 0x00CCFF}, {"FFCC00", 0x00CCFF},  {"#FFF2A8", 0xA8F2FF},
        {"000000", 0},         {"#123456", 0x563412}, {"aBcDeF", 0xEFCDAB},
    };
    for (const auto& [text, expected] : accepted) {
        uint32_t color = 0xDEADBEEF;
        EXPECT_TRUE(ParseColorArgument(text, color)) << text;
        EXPECT_EQ(color, expected) << text;
    }
}

TEST(ColorArgument, RefusesEverythingElseAndKeepsTheValue) {
    const char* refused[] = {"red",    "",        "#",       "FFCC0",  "FFCC000", "##FFCC00",
                             "FFGC00", " FFCC00", "FFCC00 ", "0xFFCC", "#FFF",    "+FFCC0"};
    for (const char* text : refused) {
        uint32_t color = 0xA8F2FF;
        EXPECT_FALSE(ParseColorArgument(text, color)) << text;
        EXPECT_EQ(color, 0xA8F2FFu) << text;
    }
}

}  // namespace
}  // namespace dj
