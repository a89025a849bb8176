// Pure rules of the web view layer: protocol JSON, resource paths and ranges, filters, zoom steps.
#include <gtest/gtest.h>

#include "webview/logic/header_text.h"
#include "webview/logic/json_value.h"
#include "webview/logic/resource_path.h"
#include "webview/logic/uri_filter.h"
#include "webview/logic/zoom_steps.h"

namespace dj::webview {
namespace {

// The members are deliberately out of alphabetical order ("b" before "a"), so a parser that sorted
// them would fail both the index check and the final text comparison.
TEST(WebViewJsonValue, ParsesProtocolMessageAndKeepsMemberOrder) {
    const auto value = ParseJson(R"({"id":7,"result":{"b":true,"a":[1,2.5,"x",null]},"sessionId":"S"})");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Get("id").AsInt(), 7);
    EXPECT_EQ(value->Get("sessionId").AsString(), "S");
    const JsonValue& result = value->Get("result");
    // The sizes here and below are asserted, not just expected, because the lines after them index
    // into the lists.
    ASSERT_EQ(result.Members().size(), 2u);
    EXPECT_EQ(result.Members()[0].first, "b");
    EXPECT_TRUE(result.Get("b").AsBool());
    ASSERT_EQ(result.Get("a").Items().size(), 4u);
    EXPECT_DOUBLE_EQ(result.Get("a").Items()[1].AsNumber(), 2.5);
    EXPECT_TRUE(result.Get("a").Items()[3].IsNull());
    // Looking up an absent name gives a null value, so IsNull alone cannot tell a missing member
    // from one written as null.
    EXPECT_TRUE(value->Get("missing").IsNull());
    EXPECT_EQ(SerializeJson(*value), R"({"id":7,"result":{"b":true,"a":[1,2.5,"x",null]},"sessionId":"S"})");
}

// Objects compare as sets of named members, arrays as sequences, and numbers by value, so 1 equals
// 1.0 but not the string "1".
TEST(WebViewJsonValue, EqualityIsThatOfJson) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {R"({"a":1,"b":[true,null]})", R"({"b":[true,null],"a":1})", true},  // member order aside
        {R"({"a":1})", R"({"a":1,"b":2})", false},
        {R"({"a":1,"b":2})", R"({"a":1,"c":2})", false},
        {R"({"a":{"x":1,"y":2}})", R"({"a":{"y":2,"x":1}})", true},  // at every depth
        {R"({"a":{"x":1}})", R"({"a":{"x":2}})", false},
        {"[1,2]", "[2,1]", false},  // items keep their order
        {"[1,2]", "[1,2,3]", false},
        {"1", "1.0", true},
        {"1", "\"1\"", false},
        {"0", "false", false},
        {"null", "{}", false},
        {"[]", "{}", false},
        {R"("a\u0000b")", R"("a\u0000c")", false},
        {"true", "true", true},
    };
    for (const Case& c : cases) {
        const auto a = ParseJson(c.a);
        const auto b = ParseJson(c.b);
        ASSERT_TRUE(a && b) << c.a << " / " << c.b;
        EXPECT_EQ(*a == *b, c.equal) << c.a << " / " << c.b;
        // Both directions are checked because a comparison that only looked up the left side's
        // members would call {"a":1} equal to {"a":1,"b":2}; swapping the operands exposes that.
        EXPECT_EQ(*b == *a, c.equal) << c.b << " / " << c.a;
    }
}

TEST(WebViewJsonValue, RefusesMalformedTexts) {
    for (const char* text : {"", "{", "[1,]", "{\"a\":}", "01", "1.", "\"\x01\"", "tru", "{\"a\" 1}", "[1] x",
                             "\"\\x\"", "\"\\u12\"", "-"}) {
        EXPECT_FALSE(ParseJson(text)) << text;
    }
    // 300 nested arrays are well-formed JSON, so this refusal can only come from a limit on depth.
    std::string deep(300, '[');
    deep += std::string(300, ']');
    EXPECT_FALSE(ParseJson(deep));
}

TEST(WebViewJsonValue, StringEscapesRoundTrip) {
    const auto value = ParseJson(R"("a\"b\\c\n\t\u0000\u4e2d\ud83d\ude00\ud800z")");
    ASSERT_TRUE(value);
    const std::string& s = value->AsString();
    // Byte offsets in the UTF-8 result: seven ASCII bytes at 0 to 6, the NUL at 7, U+4E2D in three
    // bytes from 8, U+1F600 in four bytes from 11.
    EXPECT_EQ(s.substr(0, 7), std::string("a\"b\\c\n\t", 7));
    EXPECT_EQ(s[7], '\0');
    EXPECT_EQ(s.substr(8, 3), "\xE4\xB8\xAD");
    EXPECT_EQ(s.substr(11, 4), "\xF0\x9F\x98\x80");
    // A lone surrogate survives a trip through the document and back.
    EXPECT_EQ(QuoteJsonString(s), R"("a\"b\\c\n\t\u0000中😀\ud800z")");
}

TEST(WebViewJsonValue, Utf16ConversionKeepsNulAndLoneSurrogates) {
    using namespace std::string_literals;
    // The s suffix keeps the text after the embedded NUL. The literal gives six units, as U+1F600
    // takes two, and the two appended below make eight.
    std::u16string withNul = u"a\0b\u4e2d\U0001F600"s;
    // A low surrogate after a complete pair has nothing to join with, so it stays alone.
    withNul.push_back(char16_t(0xDC00));
    withNul.push_back(u'!');
    ASSERT_EQ(withNul.size(), 8u);
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(withNul)), withNul);
    // The cut-off E2 82 becomes one replacement character, not one for each byte.
    EXPECT_EQ(Utf8ToUtf16("\xC3\xA9\xE2\x82"), u"\u00e9\uFFFD");  // truncated sequence at the end
    // Decoded leniently, C0 AF would give 0x2F, a slash.
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");          // overlong form refused
}

TEST(WebViewResourcePath, SplitsHttpUrls) {
    // Scheme and host come back in lower case; port, query and fragment are left out of the parts
    // checked here. The path stays percent-encoded.
    const auto url = SplitHttpUrl("HTTPS://App.Local:443/dir/a%20b.html?x=1#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->host, "app.local");
    EXPECT_EQ(url->path, "/dir/a%20b.html");
    EXPECT_FALSE(SplitHttpUrl("file:///etc/passwd"));
    EXPECT_FALSE(SplitHttpUrl("https:///x"));
    EXPECT_FALSE(SplitHttpUrl("https://user@app.local/x"));
    EXPECT_EQ(SplitHttpUrl("https://app.local")->path, "");
}

// Escapes are decoded and backslashes treated as slashes before segments are judged:
// "/a/%2e%2e%5csecret" becomes a, .., secret and is refused, although it would resolve inside the
// folder. Only a whole ".." segment counts, so "a..b" and "...x" pass. A colon is refused because
// it can name a drive or a file stream.
TEST(WebViewResourcePath, RefusesEscapesFromTheFolder) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/index.html", "index.html"},
        {"/dir/a%20b.html", "dir/a b.html"},
        {"/%E4%BD%A0.txt", "\xE4\xBD\xA0.txt"},
        {"/a..b/...x", "a..b/...x"},
        {"/a//b/./c", "a/b/c"},
        {"/dir%5Cfile", "dir/file"},
        {"/bad%zz", "bad%zz"},
        {"/../secret", nullptr},
        {"/a/../../secret", nullptr},
        {"/%2E%2E/secret", nullptr},
        {"/a/%2e%2e%5csecret", nullptr},
        {"/..\\secret", nullptr},
        {"/C:/Windows/win.ini", nullptr},
        {"/file.txt:stream", nullptr},
        {"/a%00b", nullptr},
        {"/", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto result = SafeRelativePath(c.path);
        if (c.expected) {
            ASSERT_TRUE(result) << c.path;
            EXPECT_EQ(*result, c.expected) << c.path;
        } else {
            EXPECT_FALSE(result) << c.path;
        }
    }
}

TEST(WebViewResourcePath, ContentTypesByExtension) {
    EXPECT_EQ(ContentTypeForPath("index.HTML"), "text/html");
    EXPECT_EQ(ContentTypeForPath("a/app.js"), "text/javascript");
    EXPECT_EQ(ContentTypeForPath("media/clip.WAV"), "audio/wav");
    EXPECT_EQ(ContentTypeForPath("v.mp4"), "video/mp4");
    // The dot belongs to the folder name, so the file has no extension and gets the fallback type.
    EXPECT_EQ(ContentTypeForPath("dir.d/noextension"), "application/octet-stream");
    EXPECT_EQ(ContentTypeForPath("font.woff2"), "font/woff2");
}

// Both ends are inclusive and a cap of 0 means none: "bytes=0-" with cap 4096 ends at 4095, and
// "bytes=-100" of 1000 bytes starts at 900. Malformed or backward ranges give the whole resource,
// a start at or past the end is unsatisfiable, and of several ranges the first is used.
TEST(WebViewResourcePath, ResolvesRanges) {
    const struct {
        const char* header;
        std::uint64_t size, cap;
        RangeOutcome outcome;
        std::uint64_t first, last;
    } cases[] = {
        {nullptr, 1000, 0, RangeOutcome::Whole, 0, 0},
        {"bytes=100-", 1000, 0, RangeOutcome::Partial, 100, 999},
        {"bytes=100-199", 1000, 0, RangeOutcome::Partial, 100, 199},
        {"Bytes=0-5000", 1000, 0, RangeOutcome::Partial, 0, 999},
        {"bytes=-100", 1000, 0, RangeOutcome::Partial, 900, 999},
        {"bytes=0-", 10000, 4096, RangeOutcome::Partial, 0, 4095},
        {"bytes=1000-", 1000, 0, RangeOutcome::Unsatisfiable, 0, 0},
        {"bytes=0-", 0, 0, RangeOutcome::Unsatisfiable, 0, 0},
        {"bytes=50-10", 1000, 0, RangeOutcome::Whole, 0, 0},
        {"items=1-2", 1000, 0, RangeOutcome::Whole, 0, 0},
        {"bytes=x-2", 1000, 0, RangeOutcome::Whole, 0, 0},
        {"bytes=10-20,30-40", 1000, 0, RangeOutcome::Partial, 10, 20},
    };
    for (const auto& c : cases) {
        const std::string header = c.header ? c.header : "";
        ByteRange range;
        EXPECT_EQ(ResolveRange(c.header ? &header : nullptr, c.size, c.cap, &range), c.outcome) << header;
        // In the other rows first and last are only fillers.
        if (c.outcome == RangeOutcome::Partial) {
            EXPECT_EQ(range.first, c.first) << header;
            EXPECT_EQ(range.last, c.last) << header;
        }
    }
}

TEST(WebViewUriFilter, MatchesWildcards) {
    EXPECT_TRUE(WildcardMatch("https://media.local/*", "https://media.local/1/a.wav"));
    EXPECT_TRUE(WildcardMatch("https://MEDIA.local/*", "https://media.local/"));
    // The slash after the host in the pattern keeps it from matching longer host names that begin
    // alike.
    EXPECT_FALSE(WildcardMatch("https://media.local/*", "https://media.localhost/1"));
    EXPECT_FALSE(WildcardMatch("https://media.local/*", "https://app.local/index.html"));
    EXPECT_TRUE(WildcardMatch("*", ""));
    // The star has to reach past the first dot, since ".b" does not continue as ".png".
    EXPECT_TRUE(WildcardMatch("*.png", "https://x/a.b.png"));
    EXPECT_TRUE(WildcardMatch("https://?.local/*x", "https://a.local/yyx"));
    EXPECT_FALSE(WildcardMatch("https://?.local/*", "https://ab.local/"));
    EXPECT_FALSE(WildcardMatch("a*b*c", "aXbX"));
}

TEST(WebViewHeaderText, ParsesAndFindsHeaders) {
    // Of five lines three remain: the one without a colon and the one with an empty name are
    // dropped. Values are trimmed and split off at the first colon only, so "b: c" stays whole.
    const auto headers = ParseHeaderLines(
        "Content-Type: audio/wav\r\nContent-Length:  12 \r\nbroken line\r\n: x\r\nX-A: b: c");
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[1].second, "12");
    EXPECT_EQ(headers[2].second, "b: c");
    ASSERT_TRUE(FindHeader(headers, "content-type"));
    EXPECT_EQ(*FindHeader(headers, "CONTENT-TYPE"), "audio/wav");
    EXPECT_EQ(FindHeader(headers, "Range"), nullptr);
    EXPECT_EQ(JoinHeaderLines({{"A", "1"}, {"B", "2"}}), "A: 1\r\nB: 2\r\n");
}

TEST(WebViewZoomSteps, StepsThroughTheLadderAndClamps) {
    EXPECT_DOUBLE_EQ(StepZoomFactor(1.0, 1), 1.1);
    EXPECT_DOUBLE_EQ(StepZoomFactor(1.0, -1), 0.9);
    // A factor between two steps moves to the neighbouring step in the given direction: 1.05 goes
    // up to 1.1 or down to 1.0.
    EXPECT_DOUBLE_EQ(StepZoomFactor(1.05, 1), 1.1);
    EXPECT_DOUBLE_EQ(StepZoomFactor(1.05, -1), 1.0);
    EXPECT_DOUBLE_EQ(StepZoomFactor(5.0, 1), 5.0);
    EXPECT_DOUBLE_EQ(StepZoomFactor(0.25, -1), 0.25);
    EXPECT_DOUBLE_EQ(ClampZoomFactor(9.0), 5.0);
    EXPECT_DOUBLE_EQ(ClampZoomFactor(0.1), 0.25);
    // NaN compares false with both limits, so range checks alone would let it through; it becomes
    // 1.0.
    EXPECT_DOUBLE_EQ(ClampZoomFactor(0.0 / 0.0), 1.0);
}

}  // namespace
}  // namespace dj::webview
