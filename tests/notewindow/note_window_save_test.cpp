// Autosave and its triggers, driven by the timer and focus messages themselves (never by waiting), plus
// close, trash and updates from outside.
#include <gtest/gtest.h>

#include "note_window_fixture.h"
#include "notewindow/note_layout.h"
#include "platform/text_convert.h"

namespace dj::test {
namespace {

using NoteWindowSave = NoteWindowTest;

// Replacing the empty selection at the end makes the edit send EN_CHANGE to its parent, as a
// keystroke would. The tests rely on that to start the pause timer, so this helper does not write
// to the record or set the whole text.
void Type(const NoteWindow& note, const wchar_t* text) {
    const int end = ::GetWindowTextLengthW(note.edit);
    ::SendMessageW(note.edit, EM_SETSEL, static_cast<WPARAM>(end), end);  // caret to the end
    ::SendMessageW(note.edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

// True when timer 1 was running; it is stopped by the probe.
bool SaveTimerArmed(const NoteWindow& note) {
    // KillTimer returns zero when the window has no timer with this id, which makes its result a
    // usable probe. A test that probes and then needs the save has to send WM_TIMER itself,
    // because nothing is left to fire.
    return ::KillTimer(note.window, kNoteSaveTimerId) != FALSE;
}

TEST_F(NoteWindowSave, TypingSavesOnlyWhenThePauseTimerExpires) {
    NoteWindow* note = Open(Sample("typing", "first"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(InNotes("typing")) << "opening does not save";
    EXPECT_FALSE(SaveTimerArmed(*note));
    // Typing continuously: each change restarts the pause, none saves.
    for (const wchar_t* word : {L" second", L" third", L" fourth"}) {
        Type(*note, word);
        EXPECT_FALSE(InNotes("typing"));
    }
    // The probe also kills the timer, so the WM_TIMER sent below goes straight to the window
    // procedure and the test depends on no real delay.
    ASSERT_TRUE(SaveTimerArmed(*note)) << "the pause is running";
    EXPECT_EQ(TakeNotices(), 0);
    // The pause ends: one save with the typed text.
    ::SendMessageW(note->window, WM_TIMER, kNoteSaveTimerId, 0);
    EXPECT_EQ(Stored("typing").body, "first second third fourth");
    EXPECT_FALSE(SaveTimerArmed(*note)) << "the timer stops once it saved";
    EXPECT_EQ(TakeNotices(), 1);
    const NoteRecord saved = Stored("typing");
    EXPECT_FALSE(saved.created.empty());
    // The first save of this note gives both times the same stamp. A note that already has a
    // creation time is covered by the rectangle test below.
    EXPECT_EQ(saved.created, saved.modified);
}

// The title is the saved text's first line: typing does not change it, the save that takes the text does,
// and the caption band is painted again then (it used to keep "新便笺" over a note typed into).
TEST_F(NoteWindowSave, TitleFollowsTheTextAtItsSave) {
    NoteWindow* note = Open(Sample("late", "old title"));
    ASSERT_NE(note, nullptr);
    ::SetWindowTextW(note->edit, L"");
    Type(*note, L"new title\r\nbody");
    wchar_t text[64] = {};
    ::GetWindowTextW(note->window, text, 64);
    EXPECT_STREQ(text, L"old title") << "the title is computed from the last saved text";
    ::UpdateWindow(note->window);
    ::SendMessageW(note->window, WM_TIMER, kNoteSaveTimerId, 0);
    ::GetWindowTextW(note->window, text, 64);
    EXPECT_STREQ(text, L"new title");
    RECT dirty{};
    ASSERT_TRUE(::GetUpdateRect(note->window, &dirty, FALSE)) << "the caption is not painted again";
    EXPECT_EQ(dirty.top, 0);
    EXPECT_GE(dirty.bottom, kNoteCaptionHeight);
}

TEST_F(NoteWindowSave, FocusLossSavesAtOnce) {
    NoteWindow* note = Open(Sample("focus", "text"));
    ASSERT_NE(note, nullptr);
    // No WM_TIMER is sent in this test, so the stored text can only come from the focus message.
    Type(*note, L" more");
    // The edit itself reports losing the focus to its parent (EN_KILLFOCUS).
    ::SendMessageW(note->edit, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(Stored("focus").body, "text more");
    EXPECT_EQ(TakeNotices(), 1);
}

TEST_F(NoteWindowSave, SaveTakesTheWindowsRectangleAndKeepsTheCreationTime) {
    NoteRecord r = Sample("rect");
    // A fixed old time, so that a creation time kept by the save can be told from one stamped
    // anew.
    r.created = "2020-05-06T07:08:09";
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    ::SetWindowPos(note->window, nullptr, 210, 230, 260, 180, SWP_NOZORDER | SWP_NOACTIVATE);
    // The window was moved behind the record's back, so the stored numbers show that a save reads
    // the rectangle from the window and not from the record.
    SaveNoteWindow(*note);
    const NoteRecord saved = Stored("rect");
    EXPECT_EQ(saved.x, 210);
    EXPECT_EQ(saved.y, 230);
    EXPECT_EQ(saved.w, 260);
    EXPECT_EQ(saved.h, 180);
    EXPECT_EQ(saved.created, "2020-05-06T07:08:09");
    EXPECT_NE(saved.modified, "");
    EXPECT_EQ(saved.body, r.body);
}

TEST_F(NoteWindowSave, CloseSavesAndKeepsTheFile) {
    NoteWindow* note = Open(Sample("closing", "kept"));
    ASSERT_NE(note, nullptr);
    // The handle is copied first, so that the checks after the close do not have to go through
    // note.
    HWND window = note->window;
    Type(*note, L" text");
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(CountNoteWindows(), 0);
    EXPECT_TRUE(InNotes("closing"));
    EXPECT_FALSE(InTrash("closing"));
    EXPECT_EQ(Stored("closing").body, "kept text");
    EXPECT_GE(TakeNotices(), 1);
}

TEST_F(NoteWindowSave, TrashSavesThenMovesTheFile) {
    NoteWindow* note = Open(Sample("binned", "gone"));
    ASSERT_NE(note, nullptr);
    HWND window = note->window;
    Type(*note, L" soon");
    RunNoteMenuCommand(*note, kMenuTrash);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(CountNoteWindows(), 0);
    EXPECT_FALSE(InNotes("binned"));
    ASSERT_TRUE(InTrash("binned"));
    std::vector<NoteRecord> trash;
    store_->ListTrash(trash);
    ASSERT_EQ(trash.size(), 1u);
    // The typed " soon" was never saved by a timer, so finding it here shows that the trash
    // command saved before it moved the file.
    EXPECT_EQ(trash[0].body, "gone soon") << "saved before the move";
    EXPECT_EQ(TakeNotices(), 2) << "the save and the trash";
}

TEST_F(NoteWindowSave, TrashWhileTypingDoesNotSaveTheNoteBack) {
    NoteWindow* note = Open(Sample("typed", "in focus"));
    ASSERT_NE(note, nullptr);
    HWND window = note->window;
    // The user was typing: the edit holds the focus, so destroying the window takes it away from the edit,
    // which reports that to its parent as it goes.
    ::SetFocus(note->edit);
    // A precondition of the case: without the focus in the edit, destroying the window would send
    // no WM_KILLFOCUS and the test would pass without trying anything.
    ASSERT_EQ(::GetFocus(), note->edit);
    TrashNoteWindow(*note);
    // Handles whatever the destruction left in the queue, so that a late save would show in the
    // checks below.
    PumpMessages();
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_TRUE(InTrash("typed"));
    EXPECT_FALSE(InNotes("typed")) << "a trashed note must not come back among the active notes";
}

TEST_F(NoteWindowSave, FailedTrashKeepsTheWindowOpen) {
    NoteWindow* note = Open(Sample("stuck", "here"));
    ASSERT_NE(note, nullptr);
    // The trash folder replaced by a file: the move cannot succeed.
    ASSERT_TRUE(::RemoveDirectoryW(store_->TrashFolder().c_str()));
    // RemoveDirectoryW takes away only an empty folder. The file then occupies the same path, so
    // the folder cannot simply be created again.
    ASSERT_TRUE(WriteFileBytes(store_->TrashFolder(), "not a folder"));
    TrashNoteWindow(*note);
    ASSERT_TRUE(::IsWindow(note->window));
    EXPECT_EQ(CountNoteWindows(), 1);
    EXPECT_TRUE(InNotes("stuck")) << "saved, not moved";
    // A trash that succeeds gives two notices, as in TrashSavesThenMovesTheFile; here the second
    // one must be missing.
    EXPECT_EQ(TakeNotices(), 1) << "only the save";
}

TEST_F(NoteWindowSave, ApplyNoteRecordTakesTheUpdateButNotThePlace) {
    NoteWindow* note = Open(Sample("upd", "before"));
    ASSERT_NE(note, nullptr);
    NoteRecord updated = note->record;
    updated.body = "after\r\nsecond";
    updated.color = 0xCEF2D6;
    updated.alpha = 160;
    updated.top = false;
    // Place and size differ from the window's 100 and 300 on purpose: the checks below show that
    // neither the window nor a later save takes them over.
    updated.x = 600;
    updated.w = 500;
    ApplyNoteRecord(*note, updated, false);
    wchar_t text[64] = {};
    ::GetWindowTextW(note->edit, text, 64);
    EXPECT_STREQ(text, L"after\r\nsecond");
    ::GetWindowTextW(note->window, text, 64);
    EXPECT_STREQ(text, L"after");
    EXPECT_FALSE(::GetWindowLongPtrW(note->window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    BYTE alpha = 0;
    ::GetLayeredWindowAttributes(note->window, nullptr, &alpha, nullptr);
    EXPECT_EQ(alpha, 160);
    EXPECT_EQ(CaptureWindow(note->window).At(4, 100), 0xCEF2D6u);
    RECT w;
    ::GetWindowRect(note->window, &w);
    EXPECT_EQ(w.left, 100) << "the window does not move";
    EXPECT_EQ(w.right - w.left, 300);
    EXPECT_FALSE(InNotes("upd")) << "no save without the flag";
    // Another note's record changes nothing; with the flag the window saves.
    NoteRecord other = updated;
    // Only the id decides whose update this is. The save flag is set in the call below, yet a
    // record with another id must neither change the text nor write a file.
    other.id = "someone-else";
    other.body = "wrong";
    ApplyNoteRecord(*note, other, true);
    EXPECT_EQ(note->record.body, "after\r\nsecond");
    EXPECT_FALSE(InNotes("upd"));
    ApplyNoteRecord(*note, updated, true);
    EXPECT_EQ(Stored("upd").body, "after\r\nsecond");
    // The update said 600, but the save reads the window's rectangle, which is still at 100.
    EXPECT_EQ(Stored("upd").x, 100) << "the save writes the window's real place";
}

// What the window shows once it has painted what the update asked for: nothing repainted by force.
COLORREF ShownPixel(HWND window, int x, int y) {
    // Pending paint messages are handled first. If an update changed a colour without invalidating
    // the window, the old pixel would still be there and the comparison would fail.
    PumpMessages();
    HDC dc = ::GetDC(window);
    const COLORREF pixel = ::GetPixel(dc, x, y);
    ::ReleaseDC(window, dc);
    return pixel;
}

// An update leaves alone what it does not change, and every single change still reaches the window: its
// text, title, colours on the paper, the caption and behind the text, opacity and z-order.
TEST_F(NoteWindowSave, ApplyNoteRecordShowsEachChangeOnItsOwn) {
    NoteWindow* note = Open(Sample("each", "first"));
    ASSERT_NE(note, nullptr);
    PumpMessages();
    struct Case {
        const char* what;
        void (*change)(NoteRecord&);
    };
    // The cases build on each other, since each starts from the record the previous one left. "on
    // top again" needs "not on top" before it, and "second\r\nmore" keeps the title only because
    // the text was "second". Mind the order when adding one.
    const Case cases[] = {
        {"text", [](NoteRecord& r) { r.body = "second"; }},
        {"colour", [](NoteRecord& r) { r.color = 0xCEF2D6; }},
        {"opacity", [](NoteRecord& r) { r.alpha = 160; }},
        {"not on top", [](NoteRecord& r) { r.top = false; }},
        {"on top again", [](NoteRecord& r) { r.top = true; }},
        {"a second line, same title", [](NoteRecord& r) { r.body = "second\r\nmore"; }},
        {"text and colour",
         [](NoteRecord& r) {
             r.body = "third";
             r.color = 0xF2D6CE;
         }},
        {"nothing", [](NoteRecord&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copying the current record keeps the id and all other fields, so the update differs only
        // in what the case changes.
        NoteRecord updated = note->record;
        c.change(updated);
        ApplyNoteRecord(*note, updated, false);
        EXPECT_EQ(note->record, updated);
        EXPECT_EQ(CurrentNoteText(*note), updated.body);
        wchar_t text[64] = {};
        ::GetWindowTextW(note->edit, text, 64);
        EXPECT_EQ(WideToUtf8(text), updated.body);
        ::GetWindowTextW(note->window, text, 64);
        // The expected title is the first line: "second\r\nmore" is cut at index 6 to "second".
        // Without a line break find gives npos and substr keeps the whole text.
        EXPECT_EQ(WideToUtf8(text), updated.body.substr(0, updated.body.find('\r')));
        EXPECT_TRUE(::IsWindowVisible(note->edit));
        EXPECT_EQ((::GetWindowLongPtrW(note->window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, updated.top);
        BYTE alpha = 0;
        ::GetLayeredWindowAttributes(note->window, nullptr, &alpha, nullptr);
        EXPECT_EQ(alpha, updated.alpha);
        RECT edit{};
        ::GetWindowRect(note->edit, &edit);
        ::MapWindowPoints(nullptr, note->window, reinterpret_cast<POINT*>(&edit), 2);
        EXPECT_EQ(ShownPixel(note->window, 4, 100), updated.color) << "paper";
        EXPECT_EQ(ShownPixel(note->window, 4, 13), NoteCaptionColor(updated.color)) << "caption";
        // The point lies 6 pixels above the edit's lower edge, where these short texts leave the
        // background bare. The edit's height is the same in screen and client coordinates.
        EXPECT_EQ(ShownPixel(note->edit, 10, edit.bottom - edit.top - 6), updated.color) << "behind the text";
    }
    EXPECT_FALSE(InNotes("each")) << "no save without the flag";
}

TEST_F(NoteWindowSave, FailedSaveIsRetriedByTheNextChange) {
    NoteWindow* note = Open(Sample("retry", "a"));
    ASSERT_NE(note, nullptr);
    // The notes folder gone: the save fails silently and the window goes on.
    NoteStore elsewhere(folder_.Child(L"missing"));
    // The window holds a plain pointer to a store local to this test, so it has to point back at
    // store_ before elsewhere goes out of scope.
    note->store = &elsewhere;
    SaveNoteWindow(*note);
    EXPECT_TRUE(::IsWindow(note->window));
    note->store = store_.get();
    Type(*note, L"b");
    ::SendMessageW(note->window, WM_TIMER, kNoteSaveTimerId, 0);
    // The "b" starts a new save, which carries the whole text and so also the "a" that the failed
    // save could not write.
    EXPECT_EQ(Stored("retry").body, "ab");
}

}  // namespace
}  // namespace dj::test
