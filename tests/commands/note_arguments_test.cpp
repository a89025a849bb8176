// The fields create and update take from a request, with their minimums and the ignored bad colour.
#include <gtest/gtest.h>

#include "commands/note_arguments.h"

namespace dj {
namespace {

// The position, size, font and dates get recognisable values, so that a field overwritten by
// mistake shows. Colour, alpha, top, rollup and alarm keep the defaults of NoteRecord.
NoteRecord Base() {
    NoteRecord r;
    r.id = "keep-id";
    r.body = "old";
    r.folder = "f";
    r.x = 10;
    r.y = 20;
    r.w = 320;
    r.h = 240;
    r.fontFace = "Consolas";
    r.fontSize = 14;
    r.created = "2024-01-01T00:00:00";
    r.modified = "2024-01-01T00:00:00";
    return r;
}

FlatJsonObject Strings(std::initializer_list<std::pair<const char*, const char*>> members) {
    FlatJsonObject args;
    for (const auto& [k, v] : members) args.SetString(k, v);
    return args;
}

// Comparing the whole record shows that an empty request touches nothing else, the modified time
// included. Width 50 becomes 120, height 20 becomes 80 and alpha 300 comes down to 255.
TEST(NoteArguments, NothingGivenOnlyRaisesTheMinimums) {
    NoteRecord r = Base();
    r.w = 50;
    r.h = 20;
    r.alpha = 300;
    ApplyNoteArguments(FlatJsonObject{}, r);
    NoteRecord expected = Base();
    expected.w = 120;
    expected.h = 80;
    expected.alpha = 255;
    EXPECT_EQ(r, expected);
}

// Every value arrives as text. Names match in any letter case (Body), a number stops at its first
// non-digit (7px gives 7), and folder and alarm are stored as they come, without trimming or a
// check of the time.
TEST(NoteArguments, StringArgumentsAsThePageSendsThem) {
    NoteRecord r = Base();
    ApplyNoteArguments(Strings({{"Body", "new text"},
                                {"folder", " Work "},
                                {"color", "#ffcc00"},
                                {"x", "-5"},
                                {"y", "7px"},
                                {"w", "50"},
                                {"h", "20"},
                                {"alpha", "10"},
                                {"top", "no"},
                                {"rollup", "YES"},
                                {"alarm", "not a time"},
                                {"id", "other"},
                                {"fontFace", "Arial"},
                                {"fontSize", "30"},
                                {"created", "x"},
                                {"modified", "y"}}),
                       r);
    EXPECT_EQ(r.body, "new text");
    EXPECT_EQ(r.folder, " Work ");
    // The text is RRGGBB but the record keeps red in the low byte: ff, cc, 00 becomes 0x00CCFF.
    EXPECT_EQ(r.color, 0x00CCFFu);
    EXPECT_EQ(r.x, -5);
    EXPECT_EQ(r.y, 7);
    EXPECT_EQ(r.w, 120);
    EXPECT_EQ(r.h, 80);
    EXPECT_EQ(r.alpha, 30);
    EXPECT_FALSE(r.top);
    EXPECT_TRUE(r.rollup);
    EXPECT_EQ(r.alarm, "not a time");
    // Never from arguments.
    EXPECT_EQ(r.id, "keep-id");
    EXPECT_EQ(r.fontFace, "Consolas");
    EXPECT_EQ(r.fontSize, 14);
    EXPECT_EQ(r.created, "2024-01-01T00:00:00");
    EXPECT_EQ(r.modified, "2024-01-01T00:00:00");
}

// The body wins although text is set first. An empty body still counts as given and clears the old
// one; the default text for new notes is not applied at this level.
TEST(NoteArguments, BodyBeforeText) {
    NoteRecord a = Base();
    ApplyNoteArguments(Strings({{"text", "from text"}, {"body", "from body"}}), a);
    EXPECT_EQ(a.body, "from body");
    NoteRecord b = Base();
    ApplyNoteArguments(Strings({{"TEXT", "from text"}}), b);
    EXPECT_EQ(b.body, "from text");
    NoteRecord c = Base();
    ApplyNoteArguments(Strings({{"body", ""}}), c);
    EXPECT_EQ(c.body, "");
}

// Six hex digits with or without the hash sign are taken. Three digits, eight digits, a name or an
// empty text leave the colour as it was, without an error.
TEST(NoteArguments, ColourFormsAndIgnoredColours) {
    for (const char* good : {"#ffcc00", "FFCC00", "#FFcc00"}) {
        NoteRecord r = Base();
        ApplyNoteArguments(Strings({{"color", good}}), r);
        EXPECT_EQ(r.color, 0x00CCFFu) << good;
    }
    for (const char* bad : {"red", "", "#FFF", "FFCC00AA"}) {
        NoteRecord r = Base();
        ApplyNoteArguments(Strings({{"color", bad}}), r);
        EXPECT_EQ(r.color, kDefaultNoteColor) << bad;
    }
}

// The cut to 32 bits comes before the minimums. So 2^32 + 500 is stored as 500, while 2^32 becomes
// 0 and only then rises to 80.
TEST(NoteArguments, TypedNumbersKeepTheirLow32Bits) {
    NoteRecord r = Base();
    FlatJsonObject args;
    args.SetInt("x", 4294967297LL);       // 2^32 + 1
    args.SetInt("y", -4294967296LL - 3);  // -(2^32) - 3
    args.SetInt("w", 4294967296LL + 500);
    args.SetInt("h", 0x100000000LL);  // low bits 0: raised to the minimum
    args.SetInt("alpha", 4294967296LL + 100);
    ApplyNoteArguments(args, r);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, -3);
    EXPECT_EQ(r.w, 500);
    EXPECT_EQ(r.h, 80);
    EXPECT_EQ(r.alpha, 100);
}

TEST(NoteArguments, AlphaBoundsAndBooleans) {
    // Each bound is tried on both sides: 29 rises to 30 and 256 falls to 255. The -1 must be
    // compared as a signed number, or it would end up at 255.
    const std::pair<int64_t, int32_t> alphas[] = {{29, 30}, {30, 30}, {255, 255}, {256, 255}, {-1, 30}};
    for (const auto& [given, stored] : alphas) {
        NoteRecord r = Base();
        FlatJsonObject args;
        args.SetInt("alpha", given);
        ApplyNoteArguments(args, r);
        EXPECT_EQ(r.alpha, stored) << given;
    }
    NoteRecord r = Base();
    FlatJsonObject args;
    args.SetBool("top", false);
    // Any non-zero number should read as true, so 2 is used instead of 1.
    args.SetInt("rollup", 2);
    ApplyNoteArguments(args, r);
    EXPECT_FALSE(r.top);
    EXPECT_TRUE(r.rollup);
}

TEST(NoteArguments, EmptyNumberTextKeepsTheField) {
    NoteRecord r = Base();
    ApplyNoteArguments(Strings({{"x", ""}, {"w", "abc"}}), r);
    EXPECT_EQ(r.x, 10);   // an empty text gives GetInt its default: the current value
    EXPECT_EQ(r.w, 120);  // no digits read as 0, then raised to the minimum
}

}  // namespace
}  // namespace dj
