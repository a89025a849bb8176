// String quoting, decimal output and the streaming writer.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "api/flat_json.h"
#include "api/json_append.h"
#include "api/json_writer.h"

namespace dj {
namespace {

// Starts from an empty string, so the result is exactly what one AppendJsonString call adds,
// surrounding quotes included.
std::string Quoted(std::string_view value) {
    std::string out;
    AppendJsonString(out, value);
    return out;
}

TEST(JsonQuoting, EscapesExactlyTheseBytes) {
    const struct {
        const char* name;
        std::string value;
        const char* quoted;
    } cases[] = {
        {"empty", "", R"("")"},
        {"mixed", std::string("a\"b\\\n\x01", 6), R"("a\"b\\\n\u0001")"},
        {"named controls", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"NUL", std::string("a\0b", 3), R"("a\u0000b")"},
        {"other controls upper-case hex", "\x0B\x0E\x1A\x1F", R"("\u000B\u000E\u001A\u001F")"},
        {"slash not escaped", "a/b", R"("a/b")"},
        {"space and DEL copied", " \x7F", "\" \x7F\""},
        {"high bytes copied unchecked", "\xC3\xA9\xFF\x80", "\"\xC3\xA9\xFF\x80\""},
        {"apostrophe copied", "it's", R"("it's")"},
    };
    for (const auto& c : cases) EXPECT_EQ(Quoted(c.value), c.quoted) << c.name;

    // Quoted always starts empty and could not tell appending from assigning, so this starts with
    // text that must survive.
    std::string out = "prefix:";
    AppendJsonString(out, "x");
    EXPECT_EQ(out, R"(prefix:"x")") << "appends, does not replace";
}

// Every single byte, quoted and parsed back, is itself again.
TEST(JsonQuoting, EveryByteRoundTrips) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int c = 0; c < 256; ++c) {
        const std::string value(1, static_cast<char>(c));
        std::string text = "{\"v\":";
        // For c = 34, the quote, the text becomes {"v":"\""}; unescaped, that byte would end the
        // string early and the parse would fail.
        AppendJsonString(text, value);
        text += "}";
        FlatJsonObject object;
        std::string error;
        // A failed parse ends the test here, since comparing the member afterwards would say
        // nothing about quoting.
        ASSERT_TRUE(ParseFlatJsonObject(text, object, error)) << c << ": " << error;
        EXPECT_EQ(object.GetString("v"), value) << c;
    }
}

// INT64_MIN needs its own row: its magnitude, 9223372036854775808, is one more than INT64_MAX, so
// negating it as int64_t would overflow. UINT64_MAX gives the longest unsigned text, 20 digits.
TEST(JsonNumbers, DecimalForms) {
    const struct {
        int64_t value;
        const char* text;
    } signedCases[] = {{0, "0"},
                       {7, "7"},
                       {-5, "-5"},
                       {1000000, "1000000"},
                       {INT64_MAX, "9223372036854775807"},
                       {INT64_MIN, "-9223372036854775808"}};
    for (const auto& c : signedCases) {
        std::string out;
        AppendInt64(out, c.value);
        EXPECT_EQ(out, c.text);
    }
    const struct {
        uint64_t value;
        const char* text;
    } unsignedCases[] = {{0, "0"}, {4294967295u, "4294967295"}, {UINT64_MAX, "18446744073709551615"}};
    for (const auto& c : unsignedCases) {
        // The leading "x" must still be there afterwards, which shows that the digits are
        // appended.
        std::string out = "x";
        AppendUInt64(out, c.value);
        EXPECT_EQ(out, std::string("x") + c.text);
    }
}

// Commas appear only from the second entry of a level on: one before "notes" and one before "x".
// The array after Key("notes") is that key's value and gets none.
TEST(JsonWriter, NestedExample) {
    JsonWriter w;
    w.BeginObject();
    w.KeyBool("ok", true);
    w.Key("notes");
    w.BeginArray();
    w.BeginObject();
    w.KeyString("id", "a");
    w.KeyInt("x", -5);
    w.EndObject();
    w.EndArray();
    w.EndObject();
    EXPECT_EQ(w.text, R"({"ok":true,"notes":[{"id":"a","x":-5}]})");
}

// Each row's build is a plain function pointer, which works because the lambdas capture nothing; a
// row needing outside data could not be written this way.
TEST(JsonWriter, Separators) {
    const struct {
        const char* name;
        void (*build)(JsonWriter&);
        const char* text;
    } cases[] = {
        {"new writer", [](JsonWriter&) {}, ""},
        {"empty object",
         [](JsonWriter& w) {
             w.BeginObject();
             w.EndObject();
         },
         "{}"},
        {"empty array",
         [](JsonWriter& w) {
             w.BeginArray();
             w.EndArray();
         },
         "[]"},
        {"strings in an array",
         [](JsonWriter& w) {
             w.BeginArray();
             w.StringValue("a");
             w.StringValue("b");
             // An empty string still counts as an element, so it gets its comma and its pair of
             // quotes.
             w.StringValue("");
             w.EndArray();
         },
         R"(["a","b",""])"},
        {"arrays in an array",
         [](JsonWriter& w) {
             w.BeginArray();
             w.BeginArray();
             w.EndArray();
             // The comma before this second array depends on the outer level remembering its first
             // element, although that inner array was empty.
             w.BeginArray();
             w.StringValue("x");
             w.EndArray();
             w.EndArray();
         },
         R"([[],["x"]])"},
        {"objects after keys",
         [](JsonWriter& w) {
             w.BeginObject();
             w.Key("a");
             w.BeginObject();
             w.EndObject();
             // Closing the empty object must bring back the outer object's state, where "a" is
             // already written, so a comma precedes "b".
             w.Key("b");
             w.BeginArray();
             w.EndArray();
             w.KeyInt("c", 0);
             w.EndObject();
         },
         R"({"a":{},"b":[],"c":0})"},
        {"top-level values concatenate",
         [](JsonWriter& w) {
             // No separator is written between top-level values, so a caller that wants one valid
             // JSON document must write a single outermost value.
             w.StringValue("a");
             w.BeginObject();
             w.EndObject();
             w.StringValue("b");
         },
         R"("a"{}"b")"},
        {"keys are quoted",
         [](JsonWriter& w) {
             w.BeginObject();
             w.KeyString("k\"1", "v\n");
             w.KeyBool("f", false);
             w.EndObject();
         },
         R"({"k\"1":"v\n","f":false})"},
        {"extreme integers",
         [](JsonWriter& w) {
             w.BeginObject();
             w.KeyInt("min", INT64_MIN);
             w.KeyInt("max", INT64_MAX);
             w.EndObject();
         },
         R"({"min":-9223372036854775808,"max":9223372036854775807})"},
    };
    for (const auto& c : cases) {
        // A new writer for each row keeps text and open levels from carrying over into the next.
        JsonWriter w;
        c.build(w);
        EXPECT_EQ(w.text, c.text) << c.name;
    }
}

// An end call that does not match the innermost open level writes nothing and closes nothing, so
// the correct calls after it still give balanced text.
TEST(JsonWriter, MismatchedCallsAreIgnored) {
    const struct {
        const char* name;
        void (*build)(JsonWriter&);
        const char* text;
    } cases[] = {
        {"EndArray while an object is innermost leaves it open",
         [](JsonWriter& w) {
             w.BeginObject();
             w.EndArray();
             // The member and the closing brace that follow show the object is still open after
             // the wrong end call.
             w.KeyInt("a", 1);
             w.EndObject();
         },
         R"({"a":1})"},
        {"EndObject while an array is innermost",
         [](JsonWriter& w) {
             w.BeginArray();
             w.EndObject();
             w.StringValue("x");
             w.EndArray();
         },
         R"(["x"])"},
        {"surplus ends at the top level",
         [](JsonWriter& w) {
             // Surplus ends are tried both before anything was opened and after everything was
             // closed; only the matched pair leaves text.
             w.EndObject();
             w.EndArray();
             w.BeginObject();
             w.EndObject();
             w.EndObject();
             w.EndArray();
         },
         "{}"},
        {"key in an array does nothing, the value follows without it",
         [](JsonWriter& w) {
             w.BeginArray();
             w.StringValue("a");
             // Only the key is dropped: "b" and then 2 are written as ordinary elements, each with
             // its comma.
             w.KeyString("k", "b");
             w.KeyInt("n", 2);
             w.EndArray();
         },
         R"(["a","b",2])"},
        {"key at the top level does nothing",
         [](JsonWriter& w) {
             w.KeyBool("k", true);
             // Without an enclosing level there is no comma either, so the two values run together
             // as true"x".
             w.KeyString("s", "x");
         },
         R"(true"x")"},
    };
    for (const auto& c : cases) {
        JsonWriter w;
        c.build(w);
        EXPECT_EQ(w.text, c.text) << c.name;
    }
}

}  // namespace
}  // namespace dj
