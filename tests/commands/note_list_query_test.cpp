// Which notes "list" answers: argument reading, limits, folder and text filters.
#include <gtest/gtest.h>

#include "commands/note_list_query.h"

namespace dj {
namespace {

// Checks the two steps behind a listing: ReadListQuery turns loose arguments into a ListQuery, and
// SelectListedNotes applies it to the notes in their given order. Args builds the input of the
// first step. Note and Ids serve the second, reducing the returned pointers to ids so that one
// comparison covers both selection and order.
NoteRecord Note(const char* id, const char* folder, const char* body) {
    NoteRecord n;
    n.id = id;
    n.folder = folder;
    n.body = body;
    return n;
}

std::vector<std::string> Ids(const std::vector<const NoteRecord*>& notes) {
    std::vector<std::string> ids;
    for (const NoteRecord* n : notes) ids.push_back(n->id);
    return ids;
}

FlatJsonObject Args(std::initializer_list<std::pair<const char*, const char*>> members) {
    FlatJsonObject args;
    // Values go in as text, even for limit, so the number parsing is exercised too.
    for (const auto& [k, v] : members) args.SetString(k, v);
    return args;
}

TEST(ListQuery, ReadsArgumentsWithDefaults) {
    const ListQuery none = ReadListQuery(FlatJsonObject{});
    EXPECT_FALSE(none.trash);
    EXPECT_EQ(none.folder, "");
    EXPECT_EQ(none.query, "");
    EXPECT_EQ(none.limit, 200);

    // Argument names match in any case, and "yes" counts as true.
    const ListQuery given =
        ReadListQuery(Args({{"TRASH", "yes"}, {"Folder", "Work"}, {"q", "abc"}, {"limit", "7"}}));
    EXPECT_TRUE(given.trash);
    EXPECT_EQ(given.folder, "Work");
    EXPECT_EQ(given.query, "abc");
    EXPECT_EQ(given.limit, 7);
}

TEST(ListQuery, QueryWinsOverQEvenWhenEmpty) {
    EXPECT_EQ(ReadListQuery(Args({{"q", "x"}, {"query", "y"}})).query, "y");
    // Presence decides, not content: an empty query still hides q.
    EXPECT_EQ(ReadListQuery(Args({{"q", "x"}, {"query", ""}})).query, "");
    EXPECT_EQ(ReadListQuery(Args({{"q", "x"}})).query, "x");
}

TEST(ListQuery, LimitIsClamped) {
    // Results stay within 1 to 2000. Leading digits count, so "12abc" gives 12; text without
    // digits ends at 1, but an empty value gives the default 200. A number too big for 64 bits
    // ends at the upper bound.
    const std::pair<const char*, int64_t> cases[] = {
        {"0", 1},       {"-5", 1},      {"1", 1},
        {"2000", 2000}, {"5000", 2000}, {"12abc", 12},
        {"abc", 1},     {"", 200},      {"99999999999999999999", 2000},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ReadListQuery(Args({{"limit", text}})).limit, expected) << text;
    }
    // A limit stored as a number is clamped like one given as text.
    FlatJsonObject typed;
    typed.SetInt("limit", -2);
    EXPECT_EQ(ReadListQuery(typed).limit, 1);
}

TEST(ListQuery, FiltersAndLimitsInListOrder) {
    // For the text "abc", a2 matches only by body, abc-id only by id and a5 only by folder.
    const std::vector<NoteRecord> notes = {
        Note("a1", "Work", "Buy ABC"), Note("a2", "", "call abc"),   Note("a3", "work", "plan"),
        Note("abc-id", "home", "x"),   Note("a5", "abcfolder", "y"), Note("a6", "Work", "abc again"),
    };
    struct Case {
        const char* name;
        ListQuery query;
        std::vector<std::string> ids;
    };
    // Query values are positional: trash, folder, text, limit. Swapping the two strings would
    // still compile. For "WORK" with "abc", the folder keeps a1, a3 and a6; a1 then fails on "ABC"
    // and a3 on "plan", leaving a6.
    const Case cases[] = {
        {"everything", {false, "", "", 200}, {"a1", "a2", "a3", "abc-id", "a5", "a6"}},
        {"limit stops the walk", {false, "", "", 2}, {"a1", "a2"}},
        {"folder ignores ASCII case", {false, "work", "", 200}, {"a1", "a3", "a6"}},
        {"text is case-sensitive, in body, folder and id",
         {false, "", "abc", 200},
         {"a2", "abc-id", "a5", "a6"}},
        {"folder and text together", {false, "WORK", "abc", 200}, {"a6"}},
        {"limit counts taken notes only", {false, "work", "", 2}, {"a1", "a3"}},
        {"no match", {false, "nowhere", "", 200}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ids(SelectListedNotes(notes, c.query)), c.ids);
    }
}

TEST(ListQuery, FolderFilterIsExactApartFromAsciiCase) {
    // The trailing blank keeps "Work " from matching "work".
    const std::vector<NoteRecord> notes = {Note("1", "Work ", "x"), Note("2", "Wörk", "x"),
                                           Note("3", "WORK", "x")};
    EXPECT_EQ(Ids(SelectListedNotes(notes, {false, "work", "", 200})), std::vector<std::string>{"3"});
    // Only the W differs in case here; the ö is the same in both.
    EXPECT_EQ(Ids(SelectListedNotes(notes, {false, "wörk", "", 200})), std::vector<std::string>{"2"});
}

}  // namespace
}  // namespace dj
