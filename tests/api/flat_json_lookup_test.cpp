// Typed lookups over every kind, the setters, and keys that differ only in letter case.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "api/flat_json.h"
#include "json_describe.h"

namespace dj {
namespace {

using test::Describe;

// Uses EXPECT because it returns a value, so after a failed parse the test goes on with whatever
// the object holds.
FlatJsonObject Parsed(std::string_view text) {
    FlatJsonObject object;
    std::string error;
    EXPECT_TRUE(ParseFlatJsonObject(text, object, error)) << text << ": " << error;
    return object;
}

// One member "v" of each kind, parsed from JSON.
struct KindCase {
    const char* json;
    // Read this together with the next column: equal values mean that the member decided the
    // result, while false and then true mean that the default came through. In the table that
    // happens for null alone.
    bool boolDefaultFalse;  // GetBool(v, false)
    bool boolDefaultTrue;   // GetBool(v, true)
    // No row contains -77, so seeing it proves that the default was used. That is the case for
    // null and the empty string, whereas "abc" gives 0.
    int64_t integer;        // GetInt(v, -77)
    const char* text;       // GetString(v, "dflt")
};

TEST(FlatJsonLookup, GettersOverEveryKind) {
    // Fractions are cut towards zero, so 0.7 gives 0 and counts as false, while 12.9 gives 12. For
    // strings the two getters follow different rules: "01" is the integer 1 but not a true value,
    // as only the whole words true, yes and 1 count, in any letter case. Integers too large for 64
    // bits stop at the nearest limit.
    const KindCase cases[] = {
        // Boolean
        {R"({"v":true})", true, true, 1, "true"},
        {R"({"v":false})", false, false, 0, "false"},
        // Number: integer, any non-zero integer is true; the text is the written form
        {R"({"v":5})", true, true, 5, "5"},
        {R"({"v":0})", false, false, 0, "0"},
        {R"({"v":-2})", true, true, -2, "-2"},
        {R"({"v":0.7})", false, false, 0, "0.7"},
        {R"({"v":12.9})", true, true, 12, "12.9"},
        {R"({"v":-})", false, false, 0, "-"},
        // Null: the default for bool and int, empty text (not the default) for strings
        {R"({"v":null})", false, true, -77, ""},
        // String
        {R"({"v":"true"})", true, true, 0, "true"},
        {R"({"v":"TRUE"})", true, true, 0, "TRUE"},
        {R"({"v":"Yes"})", true, true, 0, "Yes"},
        {R"({"v":"1"})", true, true, 1, "1"},
        {R"({"v":"on"})", false, false, 0, "on"},
        {R"({"v":"false"})", false, false, 0, "false"},
        {R"({"v":"01"})", false, false, 1, "01"},
        {R"({"v":" 1"})", false, false, 0, " 1"},
        {R"({"v":"yes "})", false, false, 0, "yes "},
        {R"({"v":""})", false, false, -77, ""},
        {R"({"v":"42abc"})", false, false, 42, "42abc"},
        {R"({"v":"-8.5"})", false, false, -8, "-8.5"},
        {R"({"v":"+3"})", false, false, 3, "+3"},
        {R"({"v":"abc"})", false, false, 0, "abc"},
        {R"({"v":"99999999999999999999"})", false, false, INT64_MAX, "99999999999999999999"},
        {R"({"v":"-99999999999999999999"})", false, false, INT64_MIN, "-99999999999999999999"},
    };
    for (const auto& c : cases) {
        const FlatJsonObject object = Parsed(c.json);
        EXPECT_TRUE(object.Has("v")) << c.json;
        EXPECT_EQ(object.GetBool("v", false), c.boolDefaultFalse) << c.json;
        EXPECT_EQ(object.GetBool("v", true), c.boolDefaultTrue) << c.json;
        EXPECT_EQ(object.GetInt("v", -77), c.integer) << c.json;
        EXPECT_EQ(object.GetString("v", "dflt"), c.text) << c.json;
        EXPECT_EQ(object.GetString("V"), c.text) << c.json;
    }
}

TEST(FlatJsonLookup, MissingAndNullKeysGiveTheDefault) {
    const FlatJsonObject object = Parsed(R"({"v":1,"z":null})");
    EXPECT_FALSE(object.Has("w"));
    EXPECT_TRUE(object.Has("Z")) << "a Null member exists";
    EXPECT_TRUE(object.GetBool("w", true));
    EXPECT_FALSE(object.GetBool("w", false));
    EXPECT_EQ(object.GetInt("w", 9), 9);
    EXPECT_EQ(object.GetString("w", "dflt"), "dflt");
    EXPECT_EQ(object.GetString("w"), "");
    // A null member and a missing one differ here: z gives an empty text even though a default is
    // passed, while w gives the default.
    EXPECT_EQ(object.GetString("z", "dflt"), "");

    // A null key behaves like a missing one, so each getter falls back to its default.
    const char* nullKey = nullptr;
    EXPECT_FALSE(object.Has(nullKey));
    EXPECT_TRUE(object.GetBool(nullKey, true));
    EXPECT_EQ(object.GetInt(nullKey, 9), 9);
    EXPECT_EQ(object.GetString(nullKey, "dflt"), "dflt");
    EXPECT_EQ(object.GetString(nullKey), "");
}

TEST(FlatJsonLookup, KeysCompareAsciiCaseInsensitively) {
    const FlatJsonObject object = Parsed(R"({"cmd":"list","limit":5,"caf\u00e9":1})");
    for (const char* key : {"limit", "LIMIT", "Limit", "lImIt"}) {
        EXPECT_EQ(object.GetInt(key, -1), 5) << key;
        EXPECT_EQ(object.GetString(key), "5") << key;
    }
    // A key must match over its full length: neither a shorter nor a longer one finds the member.
    EXPECT_FALSE(object.Has("limi"));
    EXPECT_FALSE(object.Has("limits"));
    EXPECT_FALSE(object.Has("l1mit"));
    EXPECT_TRUE(object.Has("CAF\xC3\xA9"));
    EXPECT_FALSE(object.Has("CAF\xC3\x89")) << "non-ASCII letters are not folded";
}

TEST(FlatJsonLookup, SettersFillAllValueFields) {
    FlatJsonObject object;
    object.SetBool("b", true);
    object.SetBool("f", false);
    object.SetInt("i", -5);
    // The smallest value has no positive counterpart in 64 bits, so writing it by negating first
    // would overflow.
    object.SetInt("min", INT64_MIN);
    object.SetString("s", "x\"y");
    EXPECT_EQ(Describe(object),
              R"(b=true, f=false, i=N"-5"#-5, min=N"-9223372036854775808"#-9223372036854775808, )"
              R"(s="x\x22y")");
    // Setting a boolean also fills the integer with 1 or 0, but setting -5 leaves the boolean
    // field false. That field is therefore not the truth value of a number, which GetBool gives as
    // true for a parsed -2.
    const auto& m = object.Members();
    EXPECT_EQ(m[0].text, "true");
    EXPECT_EQ(m[0].integer, 1);
    EXPECT_EQ(m[1].text, "false");
    EXPECT_EQ(m[1].integer, 0);
    EXPECT_FALSE(m[2].boolean);
    EXPECT_EQ(m[4].integer, 0);
    EXPECT_FALSE(m[4].boolean);
}

TEST(FlatJsonLookup, SettingAgainReplacesInPlace) {
    FlatJsonObject object;
    object.SetString("folder", "a");
    object.SetInt("limit", 3);
    // A key that differs just in letter case hits the existing member. The limit goes from integer
    // to boolean to string, and the checks below make sure that neither the 3 nor the true stays
    // behind in its fields.
    object.SetString("FOLDER", "b");
    object.SetBool("Limit", true);
    object.SetString("limit", "7");
    EXPECT_EQ(Describe(object), R"(folder="b", limit="7")") << "the key keeps its first spelling";
    EXPECT_EQ(object.Members()[1].integer, 0);
    EXPECT_FALSE(object.Members()[1].boolean);

    const char* nullKey = nullptr;
    object.SetString(nullKey, "x");
    object.SetInt(nullKey, 1);
    object.SetBool(nullKey, true);
    EXPECT_EQ(object.Size(), 2u) << "a null key sets nothing";
}

TEST(FlatJsonLookup, SetterOnParsedObjectAndCopies) {
    FlatJsonObject object = Parsed(R"({"a":1,"B":2})");
    // The key b replaces the parsed B, which keeps its place and spelling, while c is new and goes
    // to the end.
    object.SetInt("b", 3);
    object.SetString("c", "new");
    FlatJsonObject copy = object;
    // Changing the copy must leave the original at 1, so the two may not share their members.
    copy.SetInt("A", 10);
    EXPECT_EQ(Describe(object), R"(a=N"1"#1, B=N"3"#3, c="new")");
    EXPECT_EQ(Describe(copy), R"(a=N"10"#10, B=N"3"#3, c="new")");
    FlatJsonObject moved = std::move(copy);
    EXPECT_EQ(moved.GetInt("C", 0), 0);
    EXPECT_EQ(moved.GetString("C"), "new");
    object.Clear();
    EXPECT_TRUE(object.Empty());
    EXPECT_FALSE(object.Has("a"));
    // A cleared object can be filled again and holds nothing of its earlier members.
    object.SetInt("a", 4);
    EXPECT_EQ(Describe(object), R"(a=N"4"#4)");
}

TEST(FlatJsonLookup, LeadingDecimalInteger) {
    // One sign may come first, then digits are read up to the first other character: "7x9" gives
    // 7, and "--1" gives 0 because the second sign is no digit. One past either limit stays at the
    // limit. 18446744073709551616 is 2 to the power of 64, which would wrap to 0 in 64-bit
    // arithmetic without an overflow check. An empty text gives 0 here, while GetInt returns its
    // default for an empty string.
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"", 0},
        {"-", 0},
        {"+", 0},
        {"abc", 0},
        {"7", 7},
        {"-7", -7},
        {"+7", 7},
        {"7x9", 7},
        {"00012", 12},
        {"--1", 0},
        {" 1", 0},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-9223372036854775809", INT64_MIN},
        {"18446744073709551616", INT64_MAX},
        {"99999999999999999999999999999999999999", INT64_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(LeadingDecimalInteger(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace dj
