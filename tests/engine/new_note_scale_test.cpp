// Where a new note goes at the display's scale (scripts/test-at-scales.sh runs this at 120, 144 and 192
// dpi too): the cascade's place and the free place are the monitor's pixels, the size the file's units.
#include <gtest/gtest.h>

#include "../notewindow/note_window_fixture.h"
#include "engine/new_note.h"
#include "support/display_scale.h"

namespace dj::test {
namespace {

class NewNoteScale : public NoteWindowTest {
  protected:
    void SetUp() override {
        NoteWindowTest::SetUp();
        if (const int wanted = ScaleOfTheRun()) {
            ASSERT_EQ(SystemScale().dpi, wanted) << "the prefix's LogPixels";
        }
    }
};

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(NewNoteScale, GoesToTheCascadeAndPastTheOpenNotesAtTheScale) {
    const DisplayScale s = SystemScale();
    NoteRecord first = MakeNewNoteRecord();
    EXPECT_EQ(first.w, 320);
    EXPECT_EQ(first.h, 240);
    EXPECT_EQ(first.x, s.Px(180));
    EXPECT_EQ(first.y, s.Px(140));
    NoteWindow* opened = Open(first);
    ASSERT_NE(opened, nullptr);
    RECT taken{};
    ::GetWindowRect(opened->window, &taken);
    EXPECT_EQ(taken.right - taken.left, s.Px(320));

    // The next one covers none of the first, measured as both show on the screen.
    const NoteRecord second = MakeNewNoteRecord();
    const RECT box{second.x, second.y, second.x + s.Px(second.w), second.y + s.Px(second.h)};
    EXPECT_FALSE(Overlap(box, taken)) << box.left << "," << box.top << " over " << taken.left << ","
                                      << taken.top << "-" << taken.right << "," << taken.bottom;
    RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_GE(box.left, screen.left);
    EXPECT_LE(box.right, screen.right);
    EXPECT_LE(box.bottom, screen.bottom);
}

}  // namespace
}  // namespace dj::test
