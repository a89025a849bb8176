// The request parser: accepted shapes with their exact members, and every failure with its message.
#include <gtest/gtest.h>

#include <string>

#include "api/flat_json.h"
#include "json_describe.h"

namespace dj {
namespace {

using test::Describe;

// One row of a table of inputs that must parse. The input is a std::string rather than a C string,
// so a row can carry a NUL byte when it is built with an explicit length.
struct Accepted {
    const char* name;
    std::string input;
    // Members are joined by a comma and a space, and an empty object gives an empty string. A
    // number shows its written text and then its integer, so 12.9 reads N"12.9"#12. Most rows use
    // raw literals, where \xC3 is four visible characters standing for one byte.
    const char* members;  // as Describe renders them
};

// Runs one row on a fresh object and compares the whole rendering, so an extra, missing or
// misplaced member fails as surely as a wrong value.
void ExpectAccepted(const Accepted& c) {
    FlatJsonObject object;
    // Starts out non-empty so that the check below shows a successful parse empties the message.
    std::string error = "stale";
    // A failed ASSERT returns from this helper only. The caller's loop goes on, so one bad row
    // does not hide the rows after it.
    ASSERT_TRUE(ParseFlatJsonObject(c.input, object, error)) << c.name << ": " << error;
    EXPECT_EQ(error, "") << c.name;
    EXPECT_EQ(Describe(object), c.members) << c.name;
}

TEST(FlatJsonParse, ObjectShapes) {
    // Parsing ends at the first closing brace of the object, which is why garbage or a second
    // object after it is accepted. The NUL row passes its length, 9, because the constructor
    // without a length would stop at the NUL and drop the brace behind it.
    const Accepted cases[] = {
        {"two members in order", R"({"cmd":"list","limit":5})", R"(cmd="list", limit=N"5"#5)"},
        {"empty object", "{}", ""},
        {"whitespace of all four kinds", " \t\r\n{ \t\r\n\"a\" \n:\t1 \r, \"b\":null\n}\t",
         R"(a=N"1"#1, b=null)"},
        {"comma before the closing brace", R"({"cmd":"status",})", R"(cmd="status")"},
        {"trailing text ignored", R"({"a":true} garbage [ {)", "a=true"},
        {"second object ignored", R"({"a":1}{"b":2})", R"(a=N"1"#1)"},
        {"text after a NUL unseen", std::string("{\"a\":1}\0{", 9), R"(a=N"1"#1)"},
        {"empty key", R"({"":"v"})", R"(="v")"},
        {"all scalar kinds", R"({"s":"x","n":-3,"t":true,"f":false,"z":null})",
         R"(s="x", n=N"-3"#-3, t=true, f=false, z=null)"},
        {"bytes from 0x80 pass unchecked", "{\"k\xC3\xA9\":\"\xFF\xFE\x80\x7F\"}",
         R"(k\xC3\xA9="\xFF\xFE\x80\x7F")"},
    };
    for (const auto& c : cases) ExpectAccepted(c);
}

TEST(FlatJsonParse, DuplicateKeysInOtherLetterCase) {
    // A repeated key overwrites the earlier member where it stands: with x, Limit, y, LIMIT the
    // fourth key lands in the second slot with its own spelling and kind. The pairs @ and `, [ and
    // {, and the last bytes of the two accented letters (A9 and 89) all differ by 0x20, like a
    // letter and its capital, so folding by that bit alone would wrongly merge them.
    const Accepted cases[] = {
        {"later case and value replace in place", R"({"a":1,"A":"x"})", R"(A="x")"},
        {"position of first appearance kept", R"({"x":1,"Limit":2,"y":3,"LIMIT":true})",
         R"(x=N"1"#1, LIMIT=true, y=N"3"#3)"},
        {"kind replaced entirely", R"({"n":"12","N":7,"n":null})", "n=null"},
        {"exact repeat", R"({"k":1,"k":2,"k":3})", R"(k=N"3"#3)"},
        {"only ASCII letters fold", "{\"\xC3\xA9\":1,\"\xC3\x89\":2}", R"(\xC3\xA9=N"1"#1, \xC3\x89=N"2"#2)"},
        {"letters next to capitals are distinct", R"({"@":1,"`":2,"[":3,"{":4})",
         R"(@=N"1"#1, `=N"2"#2, [=N"3"#3, {=N"4"#4)"},
        {"escaped key folds like a plain one", R"({"\u0041b":1,"aB":2})", R"(aB=N"2"#2)"},
    };
    for (const auto& c : cases) ExpectAccepted(c);
}

TEST(FlatJsonParse, Numbers) {
    // A number is taken as a run of number characters, not checked against JSON grammar, and its
    // text is kept as written. The integer comes from an optional sign and the digits right after
    // it: 1e3 gives 1, while -+5 gives 0 because no digit follows the first sign. Out of range it
    // clamps, so 9223372036854775807 and 9223372036854775808 share one integer and differ only in
    // text.
    const Accepted cases[] = {
        {"fraction keeps text, truncates integer", R"({"v":12.9})", R"(v=N"12.9"#12)"},
        {"1.9", R"({"v":1.9})", R"(v=N"1.9"#1)"},
        {"exponent ignored by the integer", R"({"v":1e3})", R"(v=N"1e3"#1)"},
        {"lone minus", R"({"v":-})", R"(v=N"-"#0)"},
        {"lone plus", R"({"v":+})", R"(v=N"+"#0)"},
        {"plus sign kept in text", R"({"v":+42})", R"(v=N"+42"#42)"},
        {"minus inside", R"({"v":1-2})", R"(v=N"1-2"#1)"},
        {"sign after sign", R"({"v":-+5})", R"(v=N"-+5"#0)"},
        {"leading dot", R"({"v":.5})", R"(v=N".5"#0)"},
        {"leading zeros", R"({"v":007})", R"(v=N"007"#7)"},
        {"negative zero", R"({"v":-0})", R"(v=N"-0"#0)"},
        {"capital E", R"({"v":2E+5})", R"(v=N"2E+5"#2)"},
        {"largest", R"({"v":9223372036854775807})", R"(v=N"9223372036854775807"#9223372036854775807)"},
        {"clamped above", R"({"v":9223372036854775808})", R"(v=N"9223372036854775808"#9223372036854775807)"},
        {"clamped far above", R"({"v":123456789012345678901234567890})",
         R"(v=N"123456789012345678901234567890"#9223372036854775807)"},
        {"smallest", R"({"v":-9223372036854775808})", R"(v=N"-9223372036854775808"#-9223372036854775808)"},
        {"clamped below", R"({"v":-9223372036854775809})",
         R"(v=N"-9223372036854775809"#-9223372036854775808)"},
        {"clamped far below", R"({"v":-99999999999999999999999})",
         R"(v=N"-99999999999999999999999"#-9223372036854775808)"},
        {"number ends at whitespace", R"({"v":12 ,"w":3})", R"(v=N"12"#12, w=N"3"#3)"},
        {"number ends at the brace", R"({"v":5})", R"(v=N"5"#5)"},
    };
    for (const auto& c : cases) ExpectAccepted(c);
}

TEST(FlatJsonParse, WordsCompareOnlyTheirPrefix) {
    // These rows end the word with a brace, a comma or a space. A word with letters stuck to it,
    // such as trueish, matches as true and is refused only at the next step, where a comma or
    // brace is due; that row stands in the table of failures.
    const Accepted cases[] = {
        {"true", R"({"v":true})", "v=true"},
        {"false", R"({"v":false})", "v=false"},
        {"null", R"({"v":null})", "v=null"},
        {"word followed by a space", R"({"v":true ,"w":null })", "v=true, w=null"},
    };
    for (const auto& c : cases) ExpectAccepted(c);
}

TEST(FlatJsonParse, EscapesAndSurrogates) {
    // The inputs are raw literals, so the parser itself sees the backslash and decodes it. A pair
    // is joined: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in UTF-8.
    // A surrogate without its partner is kept as three bytes of its own, D83D as ED A0 BD, and
    // whatever follows it is still decoded normally. The other rows sit on both sides of each
    // change in encoded length.
    const Accepted cases[] = {
        {"simple escapes", R"({"v":"\"\/\\\b\f\n\r\t"})", R"(v="\x22/\x5C\x08\x0C\x0A\x0D\x09")"},
        {"two-byte code point", R"({"v":"\u00e9"})", R"(v="\xC3\xA9")"},
        {"upper-case hex digits", R"({"v":"\u00C9"})", R"(v="\xC3\x89")"},
        {"one-byte code point", R"({"v":"\u0041"})", R"(v="A")"},
        {"NUL from an escape", R"({"v":"a\u0000b"})", R"(v="a\x00b")"},
        {"largest one-byte", R"({"v":"\u007F"})", R"(v="\x7F")"},
        {"smallest two-byte", R"({"v":"\u0080"})", R"(v="\xC2\x80")"},
        {"largest two-byte", R"({"v":"\u07FF"})", R"(v="\xDF\xBF")"},
        {"smallest three-byte", R"({"v":"\u0800"})", R"(v="\xE0\xA0\x80")"},
        {"largest three-byte", R"({"v":"\uFFFF"})", R"(v="\xEF\xBF\xBF")"},
        {"surrogate pair", R"({"v":"\ud83d\ude00"})", R"(v="\xF0\x9F\x98\x80")"},
        {"first surrogate pair", R"({"v":"\uD800\uDC00"})", R"(v="\xF0\x90\x80\x80")"},
        {"last surrogate pair", R"({"v":"\uDBFF\uDFFF"})", R"(v="\xF4\x8F\xBF\xBF")"},
        {"high surrogate then a letter", R"({"v":"\ud83dx"})", R"(v="\xED\xA0\xBDx")"},
        {"high surrogate then \u0041", R"({"v":"\ud83d\u0041"})", R"(v="\xED\xA0\xBDA")"},
        {"high surrogate at the end", R"({"v":"\ud83d"})", R"(v="\xED\xA0\xBD")"},
        {"two high surrogates", R"({"v":"\ud83d\ud83d"})", R"(v="\xED\xA0\xBD\xED\xA0\xBD")"},
        {"high surrogate then a simple escape", R"({"v":"\ud83d\n"})", R"(v="\xED\xA0\xBD\x0A")"},
        {"lone low surrogate", R"({"v":"\ude00"})", R"(v="\xED\xB8\x80")"},
        {"low then high surrogate", R"({"v":"\ude00\ud83d"})", R"(v="\xED\xB8\x80\xED\xA0\xBD")"},
        {"escapes in keys", R"({"k\u00e9\n":1})", R"(k\xC3\xA9\x0A=N"1"#1)"},
        {"DEL and high bytes raw", "{\"v\":\"\x7F\xF0\x9F\x98\x80\"}", R"(v="\x7F\xF0\x9F\x98\x80")"},
    };
    for (const auto& c : cases) ExpectAccepted(c);
}

// One row of a table of inputs that must fail, with the exact message expected.
struct Refused {
    const char* name;
    std::string input;
    const char* message;
};

TEST(FlatJsonParse, EveryFailureHasItsMessage) {
    // The first fault met from left to right decides the message. The end of the text has no
    // single message; it depends on what was due there: a key, a colon, a value, the rest of a
    // string or a comma. A NUL counts as that end, and rows holding one pass their length. Text
    // given a new wording here must also enter the list in IsKnownParseError, or the parser's fuzz
    // target aborts on it.
    const Refused cases[] = {
        {"empty text", "", "request must be a JSON object"},
        {"whitespace only", " \t\r\n", "request must be a JSON object"},
        {"array", "[]", "request must be a JSON object"},
        {"bare string", R"("cmd")", "request must be a JSON object"},
        {"byte-order mark", "\xEF\xBB\xBF{}", "request must be a JSON object"},
        {"NUL first", std::string("\0{}", 3), "request must be a JSON object"},
        {"other whitespace is not skipped", "\v{}", "request must be a JSON object"},
        {"brace only", "{", "expected string"},
        {"unquoted key", "{cmd:1}", "expected string"},
        {"single-quoted key", "{'cmd':1}", "expected string"},
        {"leading comma", "{,}", "expected string"},
        {"two commas", R"({"a":1,,})", "expected string"},
        {"key without colon", R"({"a" 1})", "expected colon"},
        {"key then end", R"({"a")", "expected colon"},
        {"key then comma", R"({"a",1})", "expected colon"},
        {"end after colon", R"({"a":)", "unexpected end"},
        {"whitespace after colon, then end", "{\"a\": \t", "unexpected end"},
        {"NUL after colon", std::string("{\"a\":\0 1}", 9), "unexpected end"},
        {"array value", R"({"a":[1]})", "nested values are not supported"},
        {"object value", R"({"a":{}})", "nested values are not supported"},
        {"bare word", R"({"a":yes})", "bad value"},
        {"closing brace as value", R"({"v":})", "bad value"},
        {"comma as value", R"({"v":,})", "bad value"},
        {"capitalised word", R"({"v":True})", "bad value"},
        {"truncated word", R"({"v":tru})", "bad value"},
        {"unterminated value", R"({"v":"abc)", "unterminated string"},
        {"unterminated key", R"({"abc)", "unterminated string"},
        {"NUL inside a string", std::string("{\"v\":\"a\0\"}", 10), "unterminated string"},
        {"raw tab", "{\"v\":\"a\tb\"}", "control character in string"},
        {"raw line feed", "{\"v\":\"a\nb\"}", "control character in string"},
        {"raw 0x01", "{\"v\":\"\x01\"}", "control character in string"},
        {"raw 0x1F in key", "{\"\x1F\":1}", "control character in string"},
        {"short unicode escape", R"({"v":"\u12"})", "bad unicode escape"},
        {"non-hex digit", R"({"v":"\u12G4"})", "bad unicode escape"},
        {"unicode escape at the end", R"({"v":"\u)", "bad unicode escape"},
        {"unicode escape cut by the end", R"({"v":"\u00e)", "bad unicode escape"},
        {"upper-case U", R"({"v":"\U0041"})", "bad escape"},
        {"malformed escape after a high surrogate", R"({"v":"\ud83d\u12"})", "bad unicode escape"},
        {"unknown escape", R"({"v":"\x41"})", "bad escape"},
        {"escaped apostrophe", R"({"v":"\'"})", "bad escape"},
        {"backslash at the end", R"({"v":"\)", "bad escape"},
        {"escaped raw control byte", "{\"v\":\"\\\x01\"}", "bad escape"},
        {"missing comma", R"({"a":1 "b":2})", "expected comma or closing brace"},
        {"missing comma after a string", R"({"a":"x""b":2})", "expected comma or closing brace"},
        {"word with letters after it", R"({"v":trueish})", "expected comma or closing brace"},
        {"nullx", R"({"v":nullx})", "expected comma or closing brace"},
        {"colon after a value", R"({"a":1:2})", "expected comma or closing brace"},
        {"end after a value", R"({"a":1)", "expected comma or closing brace"},
        {"end after a comma", R"({"a":1,)", "expected string"},
        {"NUL ends the text after a comma", std::string("{\"a\":1,\0\"b\":2}", 14), "expected string"},
    };
    for (const auto& c : cases) {
        FlatJsonObject object;
        // Planted so the test can tell that a failing parse clears the object too. Only this
        // member's absence is checked; whether members read before the fault remain, such as a in
        // {"a":1 "b":2}, is left open.
        object.SetString("stale", "member");
        std::string error;
        EXPECT_FALSE(ParseFlatJsonObject(c.input, object, error)) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
        EXPECT_FALSE(object.Has("stale")) << c.name << ": the object is cleared first";
    }
}

TEST(FlatJsonParse, ParsingClearsEarlierContent) {
    FlatJsonObject object;
    std::string error;
    ASSERT_TRUE(ParseFlatJsonObject(R"({"a":1,"b":2})", object, error));
    // The key B folds to the earlier b. Without clearing, it would replace b in place and a would
    // survive beside it, so both checks below would fail.
    ASSERT_TRUE(ParseFlatJsonObject(R"({"B":3})", object, error));
    EXPECT_EQ(Describe(object), R"(B=N"3"#3)");
    EXPECT_FALSE(object.Has("a"));
}

// Many members, and one key in every letter case: each still lands in the right place.
TEST(FlatJsonParse, ManyMembersKeepTheirPlaces) {
    std::string text = "{";
    // Large enough to expose a search that compares each new key with all earlier ones: that would
    // take about 20 billion comparisons.
    const int count = 200000;
    for (int i = 0; i < count; ++i) {
        if (i) text += ',';
        // Each value equals the member's position, so key, place and integer can all be checked
        // from i alone.
        text += test::Cat("\"k", std::to_string(i), "\":", std::to_string(i));
    }
    text += "}";
    FlatJsonObject object;
    std::string error;
    ASSERT_TRUE(ParseFlatJsonObject(text, object, error)) << error;
    ASSERT_EQ(object.Size(), static_cast<size_t>(count));
    // Samples 201 members, from 0 to 199400. The odd step keeps the samples from all falling on
    // round positions.
    for (int i = 0; i < count; i += 997) {
        EXPECT_EQ(object.Members()[static_cast<size_t>(i)].key, test::Cat("k", std::to_string(i)));
        // Looks up with a capital K although the keys were written with a small one. The fallback
        // of -1 cannot be mistaken for a stored value, since those start at 0.
        EXPECT_EQ(object.GetInt(test::Cat("K", std::to_string(i)), -1), i);
    }
    // The key one past the last, which was not written.
    EXPECT_FALSE(object.Has(test::Cat("k", std::to_string(count))));
}

TEST(FlatJsonParse, OneKeyInEveryLetterCase) {
    const std::string key = "requestid";  // 9 letters: 512 spellings
    std::string text = "{\"first\":0";
    std::string last;
    // Bit i of the mask makes letter i a capital: 0 is all small, 5 gives ReQuestid, and 511, the
    // last, is all capitals. The value is the mask itself, so it tells which spelling was stored.
    for (unsigned mask = 0; mask < (1u << key.size()); ++mask) {
        std::string spelled = key;
        for (size_t i = 0; i < key.size(); ++i)
            if (mask & (1u << i)) spelled[i] = static_cast<char>(spelled[i] - 'a' + 'A');
        text += test::Cat(",\"", spelled, "\":", std::to_string(mask));
        last = spelled;
    }
    text += ",\"after\":1}";
    FlatJsonObject object;
    std::string error;
    ASSERT_TRUE(ParseFlatJsonObject(text, object, error)) << error;
    // The members are first, the one merged key, and after; the 512 spellings must share a single
    // slot.
    ASSERT_EQ(object.Size(), 3u);
    EXPECT_EQ(object.Members()[1].key, last);
    // This spelling was itself written with the value 128, for bit 7. Getting 511 shows that the
    // last writing won for every spelling.
    EXPECT_EQ(object.GetInt("requestId", -1), 511);
    EXPECT_EQ(object.Members()[2].key, "after");
}

}  // namespace
}  // namespace dj
