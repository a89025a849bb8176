// The kit compiled into the program is byte for byte the app.js and app.css of the source tree.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "web/page_kit.h"

namespace dj {
namespace {

std::string ReadSource(const char* relative) {
    std::ifstream in(std::string(DJ_TEST_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PageKit, ScriptIsTheSourceFile) {
    const std::string source = ReadSource("src/web/app.js");
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(std::string(PageKitScript()), source);
    EXPECT_NE(PageKitScript().find("toolHost"), std::string_view::npos);
}

TEST(PageKit, StyleSheetIsTheSourceFile) {
    const std::string source = ReadSource("src/web/app.css");
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(std::string(PageKitStyleSheet()), source);
}

TEST(PageKit, TextsCarryNoByteOrderMarkOrNul) {
    // The host prefixes the script with its own globals; a mark or a NUL inside would break that script.
    for (std::string_view text : {PageKitScript(), PageKitStyleSheet()}) {
        ASSERT_GE(text.size(), 3u);
        EXPECT_NE(text.substr(0, 3), std::string_view("\xEF\xBB\xBF"));
        EXPECT_EQ(text.find('\0'), std::string_view::npos);
    }
}

}  // namespace
}  // namespace dj
