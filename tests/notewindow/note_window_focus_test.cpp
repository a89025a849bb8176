// The keyboard focus of someone typing in a note. The focus follows the display's one foreground window,
// which any other test process may take, so these tests hold the lock of the tests that raise windows.
#include <gtest/gtest.h>

#include "note_window_fixture.h"

namespace dj::test {
namespace {

using NoteWindowFocus = NoteWindowTest;

// Someone typing keeps the focus and saves nothing when an update brings another text.
TEST_F(NoteWindowFocus, ApplyNoteRecordKeepsTheFocusOfSomeoneTyping) {
    NoteWindow* note = Open(Sample("typed", "first"));
    ASSERT_NE(note, nullptr);
    ::SetForegroundWindow(note->window);
    ::SetFocus(note->edit);
    ASSERT_EQ(::GetFocus(), note->edit);
    NoteRecord updated = note->record;
    updated.body = "from a script";
    ApplyNoteRecord(*note, updated, false);
    PumpMessages();
    EXPECT_EQ(::GetFocus(), note->edit);
    EXPECT_EQ(CurrentNoteText(*note), "from a script");
    EXPECT_FALSE(InNotes("typed")) << "a focus loss would have saved";
}

}  // namespace
}  // namespace dj::test
