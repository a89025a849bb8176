// Which values create and update refuse, with the message that names the option and its form, and which
// forms callers rely on keep passing.
#include <gtest/gtest.h>

#include <optional>

#include "commands/note_argument_checks.h"

namespace dj {
namespace {

constexpr char kColor[] = "color must be six hex digits RRGGBB, with or without a leading '#'";
constexpr char kAlarm[] =
    "alarm must be a local date and time that exist, such as YYYY-MM-DDTHH:MM (seconds may follow), or empty "
    "for no alarm";
constexpr char kX[] = "x must be a number of pixels from -32768 to 32767";
constexpr char kY[] = "y must be a number of pixels from -32768 to 32767";
constexpr char kW[] = "w must be a number of pixels up to 1920, the width of the widest work area";
constexpr char kH[] = "h must be a number of pixels up to 1080, the height of the tallest work area";
constexpr char kAlpha[] = "alpha must be a number, kept within 30 to 255";

constexpr NoteSizeBounds kScreen{1920, 1080};

enum class Kind { String, Number, Bool, Null };

struct Case {
    const char* name;
    const char* key;
    Kind kind;
    const char* text;     // String: the value; Number: the number as written
    int64_t number;       // Number: its value
    const char* refusal;  // null when the value is accepted
};

FlatJsonObject ArgsOf(const Case& c) {
    FlatJsonObject args;
    args.SetString("body", "x");
    switch (c.kind) {
        case Kind::String:
            args.SetString(c.key, c.text);
            break;
        case Kind::Number: {
            // As the JSON parser stores a number: its text as written and its leading integer.
            FlatJsonMember member;
            member.key = c.key;
            member.kind = FlatJsonKind::Number;
            member.text = c.text;
            member.integer = c.number;
            args.Store(member);
            break;
        }
        case Kind::Bool:
            args.SetBool(c.key, true);
            break;
        case Kind::Null: {
            FlatJsonMember member;
            member.key = c.key;
            args.Store(member);
            break;
        }
    }
    return args;
}

TEST(NoteArgumentChecks, EachValueAcceptedOrRefusedWithItsForm) {
    const Case cases[] = {
        {"colour with hash", "color", Kind::String, "#ffcc00", 0, nullptr},
        {"colour without hash", "color", Kind::String, "FFCC00", 0, nullptr},
        {"colour as a JSON number", "color", Kind::Number, "123456", 123456, nullptr},
        {"empty colour is no colour", "color", Kind::String, "", 0, nullptr},
        {"null colour", "color", Kind::Null, "", 0, nullptr},
        {"colour not hex", "color", Kind::String, "ZZZZZZ", 0, kColor},
        {"colour by name", "color", Kind::String, "red", 0, kColor},
        {"colour of five digits", "color", Kind::String, "12345", 0, kColor},
        {"colour of five digits as a number", "color", Kind::Number, "12345", 12345, kColor},
        {"colour as a boolean", "color", Kind::Bool, "", 0, kColor},

        {"alarm as the window writes it", "alarm", Kind::String, "2030-01-01T08:00", 0, nullptr},
        {"alarm with seconds, as the page sends it", "alarm", Kind::String, "2025-01-02T07:45:00", 0,
         nullptr},
        {"alarm on a leap day", "alarm", Kind::String, "2028-02-29T23:59", 0, nullptr},
        {"alarm on the leap day of 2000", "alarm", Kind::String, "2000-02-29T00:00", 0, nullptr},
        {"alarm in the past", "alarm", Kind::String, "2020-01-01T08:00", 0, nullptr},
        {"empty alarm clears it", "alarm", Kind::String, "", 0, nullptr},
        {"alarm in words", "alarm", Kind::String, "tomorrow 9am", 0, kAlarm},
        {"alarm with hour 25 and minute 61", "alarm", Kind::String, "2030-02-30T25:61", 0, kAlarm},
        {"alarm on the 30th of February", "alarm", Kind::String, "2030-02-30T10:00", 0, kAlarm},
        {"alarm on the 29th of February of 2031", "alarm", Kind::String, "2031-02-29T10:00", 0, kAlarm},
        {"alarm on the 29th of February of 1900", "alarm", Kind::String, "1900-02-29T10:00", 0, kAlarm},
        {"alarm in month 13", "alarm", Kind::String, "2030-13-01T10:00", 0, kAlarm},
        {"alarm on day 0", "alarm", Kind::String, "2030-01-00T10:00", 0, kAlarm},
        {"alarm at hour 24", "alarm", Kind::String, "2030-01-01T24:00", 0, kAlarm},
        {"alarm at second 60", "alarm", Kind::String, "2030-01-01T10:00:60", 0, kAlarm},
        {"alarm before the clock's first year", "alarm", Kind::String, "1600-01-01T10:00", 0, kAlarm},
        {"alarm with a line break and a separator", "alarm", Kind::String, "2030-01-01T09:00\n---", 0,
         kAlarm},
        {"alarm with a space for the T", "alarm", Kind::String, "2030-01-01 09:00", 0, nullptr},
        {"alarm without leading zeros", "alarm", Kind::String, "2030-1-1T9:00", 0, nullptr},
        {"alarm as the window also reads it", "alarm", Kind::String, "2030/3/1 9:30", 0, nullptr},
        {"alarm in Chinese", "alarm", Kind::String, "2030年3月1日 9点30分", 0, nullptr},
        {"alarm followed by words", "alarm", Kind::String, "2030-01-01T09:00 next week", 0, kAlarm},
        {"alarm with a tab inside", "alarm", Kind::String, "2030-01-01\t09:00", 0, kAlarm},
        {"alarm with a trailing zone", "alarm", Kind::String, "2030-01-01T09:00Z", 0, kAlarm},
        {"alarm date alone", "alarm", Kind::String, "2030-01-01", 0, kAlarm},

        {"x as a page string", "x", Kind::String, "-5", 0, nullptr},
        {"x as a JSON number", "x", Kind::Number, "10", 10, nullptr},
        {"x with a fraction from a number field", "x", Kind::String, "12.5", 0, nullptr},
        {"x at the lowest coordinate", "x", Kind::Number, "-32768", -32768, nullptr},
        {"y at the highest coordinate", "y", Kind::String, "32767", 0, nullptr},
        {"empty x is no x", "x", Kind::String, "", 0, nullptr},
        {"null y", "y", Kind::Null, "", 0, nullptr},
        {"x past the highest coordinate", "x", Kind::Number, "32768", 32768, kX},
        {"y below the lowest coordinate", "y", Kind::String, "-32769", 0, kY},
        {"x clamped to 32 bits by the command line", "x", Kind::Number, "2147483647", 2147483647, kX},
        {"y at -2^31", "y", Kind::Number, "-2147483648", INT32_MIN, kY},
        {"x of 99999999999 as text", "x", Kind::String, "99999999999", 0, kX},
        {"x of 2^32 + 1 as a number", "x", Kind::Number, "4294967297", 4294967297LL, kX},
        {"x with a unit", "x", Kind::String, "7px", 0, kX},
        {"x with a blank before it", "x", Kind::String, " 7", 0, kX},
        {"x without digits", "x", Kind::String, "abc", 0, kX},
        {"x with an exponent", "x", Kind::Number, "1e3", 1, kX},
        {"x ending in a dot", "x", Kind::String, "7.", 0, kX},
        {"x as a boolean", "x", Kind::Bool, "", 0, kX},

        {"w as wide as the widest work area", "w", Kind::Number, "1920", 1920, nullptr},
        {"h as tall as the tallest work area", "h", Kind::String, "1080", 0, nullptr},
        {"w below the minimum is raised, not refused", "w", Kind::String, "50", 0, nullptr},
        {"negative h is raised, not refused", "h", Kind::Number, "-12", -12, nullptr},
        {"w one past the widest work area", "w", Kind::Number, "1921", 1921, kW},
        {"h one past the tallest work area", "h", Kind::String, "1081", 0, kH},
        {"w of 100000", "w", Kind::Number, "100000", 100000, kW},
        {"h of 100000", "h", Kind::Number, "100000", 100000, kH},
        {"w whose low 32 bits are small", "w", Kind::Number, "4294967796", 4294967796LL, kW},
        {"w far below 32 bits", "w", Kind::Number, "-4294967000", -4294967000LL, kW},

        {"alpha beyond its range is kept within it", "alpha", Kind::Number, "300", 300, nullptr},
        {"alpha as a page string", "alpha", Kind::String, "10", 0, nullptr},
        {"alpha without digits", "alpha", Kind::String, "abc", 0, kAlpha},
        {"alpha beyond 32 bits", "alpha", Kind::Number, "4294967396", 4294967396LL, kAlpha},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message = "untouched";
        const bool accepted = CheckNoteArguments(ArgsOf(c), kScreen, nullptr, message);
        if (c.refusal) {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(message, c.refusal);
        } else {
            EXPECT_TRUE(accepted) << message;
        }
    }
}

TEST(NoteArgumentChecks, SizesFollowTheWorkAreasAndTheCoordinateRangeWithoutThem) {
    struct SizeCase {
        const char* name;
        NoteSizeBounds bounds;
        int64_t w;
        std::optional<std::string> refusal;
    };
    const SizeCase cases[] = {
        {"a small screen",
         {800, 600},
         801,
         "w must be a number of pixels up to 800, the width of the widest work area"},
        {"a small screen, at its width", {800, 600}, 800, std::nullopt},
        {"no monitor known", {0, 0}, 32767, std::nullopt},
        {"no monitor known, past the coordinates", {0, 0}, 32768, "w must be a number of pixels up to 32767"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlatJsonObject args;
        args.SetInt("w", c.w);
        std::string message;  // stays empty when accepted
        EXPECT_EQ(CheckNoteArguments(args, c.bounds, nullptr, message), !c.refusal.has_value());
        EXPECT_EQ(message, c.refusal.value_or(""));
    }
}

// A note sized on a larger screen, placed by an older version or given an alarm in an older form can still
// be edited by a caller that sends its values back, as the manager's editor does; changing them is refused.
TEST(NoteArgumentChecks, AnUpdateMaySendBackWhatTheNoteHolds) {
    NoteRecord held;
    held.x = 40000;
    held.y = -40000;
    held.w = 3840;
    held.h = 2160;
    held.alarm = "in an hour";  // written by some older caller
    struct UpdateCase {
        const char* key;
        const char* text;
        const char* refusal;
    };
    const UpdateCase cases[] = {
        {"x", "40000", nullptr},
        {"y", "-40000", nullptr},
        {"w", "3840", nullptr},
        {"h", "2160", nullptr},
        {"alarm", "in an hour", nullptr},
        {"x", "40001", kX},
        {"w", "3841", kW},
        {"h", "2159", kH},
        {"alarm", "in two hours", kAlarm},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        FlatJsonObject args;
        args.SetString(c.key, c.text);
        std::string message;
        EXPECT_EQ(CheckNoteArguments(args, kScreen, &held, message), c.refusal == nullptr);
        EXPECT_EQ(message, c.refusal ? c.refusal : "");
        // A new note holds nothing yet.
        EXPECT_FALSE(CheckNoteArguments(args, kScreen, nullptr, message));
    }
}

TEST(NoteArgumentChecks, TextsThatCannotBeStoredComeBeforeTheirForm) {
    FlatJsonObject args;
    args.SetString("alarm", std::string("2030\0", 5));
    args.SetString("color", "red");
    std::string message;
    EXPECT_FALSE(CheckNoteArguments(args, kScreen, nullptr, message));
    EXPECT_EQ(message, "alarm must be valid UTF-8 without NUL characters");
}

}  // namespace
}  // namespace dj
