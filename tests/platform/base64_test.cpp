// Base64 both ways, padding optional on the way in, anything outside the alphabet refused.
#include "platform/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace dj {
namespace {

TEST(Base64, EncodesAndDecodes) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {""s, ""s},        {"f"s, "Zg=="s},        {"fo"s, "Zm8="s},
        {"foo"s, "Zm9v"s}, {"foob"s, "Zm9vYg=="s}, {"\xff\xfe\x00"s, "//4A"s}};
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(EncodeBase64(plain), encoded);
        EXPECT_EQ(DecodeBase64(encoded), plain);
    }
    EXPECT_EQ(DecodeBase64("Zm8"), "fo");  // padding may be left out
    EXPECT_FALSE(DecodeBase64("Zm9v!"));
    EXPECT_FALSE(DecodeBase64("Z"));
}

}  // namespace
}  // namespace dj
