// The folder list's text form and the merge of note folders, without the registry.
#include <gtest/gtest.h>

#include "notes/folder_names.h"

namespace dj {
namespace {

using Names = std::vector<std::string>;

TEST(FolderNames, SplitSkipsEmptyPartsAndTrimsNothing) {
    const struct {
        std::string text;
        Names names;
    } cases[] = {
        {"", {}},
        {"\n", {}},
        {"A", {"A"}},
        {"A\nB", {"A", "B"}},
        {"A\n\nB\n", {"A", "B"}},
        {"\n\nA", {"A"}},
        {"A\r\nB", {"A\r", "B"}},
        {" A \nB", {" A ", "B"}},
        {"A\nA", {"A", "A"}},
        {"工作\n家", {"工作", "家"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitFolderNames(c.text), c.names) << c.text;
    }
}

TEST(FolderNames, JoinPutsOneLineFeedBetweenNames) {
    EXPECT_EQ(JoinFolderNames({}), "");
    EXPECT_EQ(JoinFolderNames({"A"}), "A");
    EXPECT_EQ(JoinFolderNames({"A", "B", "C"}), "A\nB\nC");
    // A name holding a line feed comes back as two names.
    EXPECT_EQ(SplitFolderNames(JoinFolderNames({"x\ny", "z"})), (Names{"x", "y", "z"}));
}

TEST(FolderNames, AppendRefusesEmptyAndExactDuplicates) {
    Names names{"work"};
    EXPECT_FALSE(AppendFolderName(names, ""));
    EXPECT_FALSE(AppendFolderName(names, "work"));
    EXPECT_TRUE(AppendFolderName(names, "Work"));
    EXPECT_TRUE(AppendFolderName(names, "work "));
    EXPECT_EQ(names, (Names{"work", "Work", "work "}));
}

TEST(FolderNames, RenameKeepsThePlaceAndRefusesWhatWouldClash) {
    const struct {
        std::string from, to;
        bool renamed;
        Names after;
    } cases[] = {
        {"B", "X", true, {"A", "X", "C"}},  {"A", "a", true, {"a", "B", "C"}},  // letter case counts
        {"B", "C", false, {"A", "B", "C"}}, {"B", "B", false, {"A", "B", "C"}},
        {"B", "", false, {"A", "B", "C"}},  {"b", "X", false, {"A", "B", "C"}},
        {"", "X", false, {"A", "B", "C"}},  {"C", "工作", true, {"A", "B", "工作"}},
    };
    for (const auto& c : cases) {
        Names names{"A", "B", "C"};
        EXPECT_EQ(RenameFolderName(names, c.from, c.to), c.renamed) << c.from << " -> " << c.to;
        EXPECT_EQ(names, c.after) << c.from << " -> " << c.to;
    }
}

TEST(FolderNames, RemoveTakesOnlyAnExactName) {
    Names names{"A", "B", "b", "C"};
    EXPECT_FALSE(RemoveFolderName(names, "c"));
    EXPECT_FALSE(RemoveFolderName(names, ""));
    EXPECT_TRUE(RemoveFolderName(names, "b"));
    EXPECT_EQ(names, (Names{"A", "B", "C"}));
    EXPECT_TRUE(RemoveFolderName(names, "A"));
    EXPECT_FALSE(RemoveFolderName(names, "A"));
    EXPECT_EQ(names, (Names{"B", "C"}));
}

TEST(FolderNames, NoteFoldersAppendedOnceInNoteOrder) {
    std::vector<NoteRecord> notes(5);
    notes[0].folder = "B";
    notes[1].folder = "";
    notes[2].folder = "A";
    notes[3].folder = "B";
    notes[4].folder = "Old";
    Names names{"Old"};
    EXPECT_EQ(AppendNoteFolders(names, notes), 2);
    EXPECT_EQ(names, (Names{"Old", "B", "A"}));
    EXPECT_EQ(AppendNoteFolders(names, notes), 0);
}

}  // namespace
}  // namespace dj
