// The codec's Windows edge: the UTF-8/UTF-16 pair and its users, and the process id of responses.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "api/api_envelope.h"
#include "api/api_pipe_name.h"
#include "api/flat_json.h"
#include "platform/process_id.h"
#include "platform/text_convert.h"

namespace dj {
namespace {

TEST(TextConvert, BothDirections) {
    const struct {
        const char* name;
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {"empty", L"", ""},
        {"ASCII", L"note 1", "note 1"},
        {"two-byte", L"caf\u00e9", "caf\xC3\xA9"},
        {"three-byte", L"\u95f9\u949f", "\xE9\x97\xB9\xE9\x92\x9F"},
        {"surrogate pair", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"controls and DEL", L"\x01\t\x7F", "\x01\t\x7F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.name;
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.name;
    }
}

TEST(TextConvert, StopAtTheFirstNul) {
    EXPECT_EQ(WideToUtf8(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), L"ab");
    EXPECT_EQ(WideToUtf8(std::wstring(L"\0x", 2)), "");
    EXPECT_EQ(Utf8ToWide(std::string("\0x", 2)), L"");
}

// Page files and a child's output are taken whole.
TEST(TextConvert, NulsAreKeptWhenAsked) {
    EXPECT_EQ(WideToUtf8(std::wstring(L"ab\0c\u00e9", 5), Nuls::Kept), std::string("ab\0c\xC3\xA9", 6));
    EXPECT_EQ(Utf8ToWide(std::string("\0x\xC3\xA9", 4), Nuls::Kept), std::wstring(L"\0x\u00e9", 3));
    EXPECT_EQ(Utf8ToWide(std::string("a\xFF\0", 3), Nuls::Kept), std::wstring(L"a\xFFFD\0", 3));
}

TEST(TextConvert, InvalidSequencesBecomeReplacementCharacters) {
    EXPECT_EQ(Utf8ToWide("a\xFF"
                         "b"),
              L"a\xFFFD"
              L"b");
    EXPECT_EQ(Utf8ToWide("\xC3"), L"\xFFFD");
    EXPECT_EQ(WideToUtf8(std::wstring(L"a\xD83D"
                                      L"b")),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(TextConvert, SetWideStringStoresUtf8) {
    FlatJsonObject object;
    object.SetWideString("body", L"\u4f60\u597d");
    object.SetString("x", "1");
    object.SetWideString("BODY", L"again");
    const char* nullKey = nullptr;
    object.SetWideString(nullKey, L"ignored");
    ASSERT_EQ(object.Size(), 2u);
    EXPECT_EQ(object.Members()[0].key, "body");
    EXPECT_EQ(object.Members()[0].kind, FlatJsonKind::String);
    EXPECT_EQ(object.GetString("body"), "again");
    object.SetWideString("w", L"\u4f60\u597d");
    EXPECT_EQ(object.GetString("w"), "\xE4\xBD\xA0\xE5\xA5\xBD");
}

TEST(ApiName, FromTheApplicationName) {
    EXPECT_EQ(ApiNameFor(L"Deskjotter"), "Deskjotter.Api.v1");
    EXPECT_EQ(ApiNameFor(std::wstring_view(L"Deskjotter")), "Deskjotter.Api.v1");
    EXPECT_EQ(ApiNameFor(L""), "Benchkit.Api.v1");
    EXPECT_EQ(ApiNameFor(static_cast<const wchar_t*>(nullptr)), "Benchkit.Api.v1");
    EXPECT_EQ(ApiNameFor(std::wstring_view(L"\0x", 2)), "Benchkit.Api.v1");
    EXPECT_EQ(ApiNameFor(L"Caf\u00e9"), "Caf\xC3\xA9.Api.v1");
}

TEST(ApiResponsePid, IsTheSystemsProcessId) {
    EXPECT_EQ(CurrentProcessId(), ::GetCurrentProcessId());
    const std::string written = WriteApiResponse("Deskjotter.Api.v1", ApiEnvelope{}, CommandResult{});
    EXPECT_NE(written.find(",\"pid\":" + std::to_string(::GetCurrentProcessId()) + ","), std::string::npos)
        << written;
}

}  // namespace
}  // namespace dj
