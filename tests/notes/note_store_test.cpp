// The note store on real files.
#include <gtest/gtest.h>

#include "notes/note_format.h"
#include "notes/note_store.h"
#include "note_record_print.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace dj {
namespace {

using test::ReadFileBytes;
using test::TempFolder;
using test::WriteFileBytes;

NoteRecord Note(const std::string& id, const std::string& body = "text") {
    NoteRecord r;
    r.id = id;
    r.body = body;
    r.fontFace = kDefaultNoteFontFace;
    r.w = 300;
    r.h = 200;
    return r;
}

std::vector<std::string> Ids(const std::vector<NoteRecord>& notes) {
    std::vector<std::string> ids;
    for (const auto& n : notes) ids.push_back(n.id);
    return ids;
}

class NoteStoreTest : public ::testing::Test {
protected:
    TempFolder base_{L"notes"};
    NoteStore store_{base_.Path()};
    void SetUp() override { ASSERT_TRUE(store_.PrepareFolders()); }
};

TEST_F(NoteStoreTest, SaveListTrashRestoreDelete) {
    ASSERT_TRUE(store_.SaveNote(Note("b", "second")));
    ASSERT_TRUE(store_.SaveNote(Note("a", "first")));
    std::vector<NoteRecord> notes;
    ASSERT_TRUE(store_.ListNotes(notes));
    EXPECT_EQ(Ids(notes), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(notes[0], Note("a", "first"));
    EXPECT_EQ(ReadFileBytes(base_.Child(L"notes\\a.note")), SerializeNote(Note("a", "first")));

    EXPECT_TRUE(store_.MoveToTrash("a"));
    ASSERT_TRUE(store_.ListNotes(notes));
    EXPECT_EQ(Ids(notes), (std::vector<std::string>{"b"}));
    ASSERT_TRUE(store_.ListTrash(notes));
    EXPECT_EQ(Ids(notes), (std::vector<std::string>{"a"}));

    EXPECT_TRUE(store_.RestoreFromTrash("a"));
    EXPECT_FALSE(store_.RestoreFromTrash("a"));
    EXPECT_TRUE(store_.MoveToTrash("b"));
    EXPECT_TRUE(store_.DeleteFromTrash("b"));
    EXPECT_FALSE(store_.DeleteFromTrash("b"));
    ASSERT_TRUE(store_.ListTrash(notes));
    EXPECT_TRUE(notes.empty());
}

}  // namespace
}  // namespace dj
