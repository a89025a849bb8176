// A long text goes into the note's edit a piece per turn of the message loop: the window reads and saves
// the whole text from the start, the user's typing during the fill stays where it was typed, and a new
// text replaces what was still to come.
#include <gtest/gtest.h>

#include <string>

#include "note_window_fixture.h"
#include "notewindow/note_text_pieces.h"
#include "platform/text_convert.h"

namespace dj::test {
namespace {

using NoteWindowFill = NoteWindowTest;

// One line of 60,000 characters (no break anywhere), with Chinese and a pair beyond the BMP on the way.
std::string OneLongLine(char letter) {
    std::string line;
    while (line.size() < 60000) {
        line += letter;
        line += "bcdefg便";
        if (line.size() % 997 < 11) line += "\xF0\x9F\x93\x9D";  // U+1F4DD
    }
    return line;
}

std::wstring EditText(const NoteWindow& note) {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(note.edit)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(note.edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Handles the window's next piece, and nothing else.
// The next piece comes by a posted message, or by a timer while input waits in the thread's queue (a mouse
// move that Wine makes when a window opens under the cursor a test before left there counts as input).
bool FillOnePiece(const NoteWindow& note) {
    MSG msg;
    if (::PeekMessageW(&msg, note.window, WM_NOTE_FILL_MORE, WM_NOTE_FILL_MORE, PM_REMOVE)) {
        ::DispatchMessageW(&msg);
        return true;
    }
    if (!::KillTimer(note.window, kNoteFillTimerId)) return false;
    ::SendMessageW(note.window, WM_TIMER, kNoteFillTimerId, 0);
    return true;
}

// Until the last piece is in: pieces that come by timer (input waiting) need the timer's time too.
void PumpUntilFilled(const NoteWindow& note) {
    for (int i = 0; i < 1000 && !note.unfilledText.empty(); ++i) {
        PumpMessages();
        if (!note.unfilledText.empty()) ::Sleep(5);
    }
    PumpMessages();
}

bool SaveTimerArmed(const NoteWindow& note) {
    return ::KillTimer(note.window, kNoteSaveTimerId) != FALSE;
}

TEST_F(NoteWindowFill, ALongLineIsWholeForReadersAndSavesWhileItFills) {
    const std::string body = OneLongLine('a');
    NoteWindow* note = Open(Sample("long", body));
    ASSERT_NE(note, nullptr);
    const std::wstring whole = Utf8ToWide(body);
    EXPECT_LE(EditText(*note).size(), kNoteTextPieceUnits) << "the edit starts with one piece";
    EXPECT_EQ(CurrentNoteText(*note), body);
    EXPECT_FALSE(NoteTextEdited(*note));
    // A save in the middle of the fill writes the whole text.
    ASSERT_TRUE(FillOnePiece(*note));
    ASSERT_TRUE(FillOnePiece(*note));
    ForgetFile("long");
    ASSERT_TRUE(SaveNoteWindow(*note));
    EXPECT_EQ(Stored("long").body, body);

    PumpUntilFilled(*note);
    EXPECT_TRUE(note->unfilledText.empty());
    EXPECT_EQ(EditText(*note), whole);
    EXPECT_EQ(CurrentNoteText(*note), body);
    EXPECT_FALSE(SaveTimerArmed(*note)) << "the window's own pieces are not typing";
    EXPECT_EQ(::SendMessageW(note->edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the view stays at the top";
}

TEST_F(NoteWindowFill, TypingDuringTheFillKeepsEveryCharacterWhereItWasTyped) {
    const std::string body = OneLongLine('a');
    NoteWindow* note = Open(Sample("typed", body));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(FillOnePiece(*note));
    // The user types at the tenth character, and again at the end of what shows, between two pieces.
    ::SendMessageW(note->edit, EM_SETSEL, 10, 10);
    ::SendMessageW(note->edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"XYZ"));
    ASSERT_TRUE(FillOnePiece(*note));
    DWORD start = 0, end = 0;
    ::SendMessageW(note->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 13u) << "the caret stays after what was typed";
    EXPECT_EQ(end, 13u);
    const size_t shown = EditText(*note).size();
    ::SendMessageW(note->edit, EM_SETSEL, shown, static_cast<LPARAM>(shown));
    ::SendMessageW(note->edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"!"));
    EXPECT_TRUE(NoteTextEdited(*note));
    EXPECT_TRUE(SaveTimerArmed(*note)) << "the user's typing starts the pause as always";
    PumpUntilFilled(*note);

    std::wstring expected = Utf8ToWide(body);
    expected.insert(shown - 3, L"!");
    expected.insert(10, L"XYZ");
    EXPECT_EQ(EditText(*note), expected);
    ::SendMessageW(note->window, WM_TIMER, kNoteSaveTimerId, 0);
    EXPECT_EQ(Stored("typed").body, WideToUtf8(expected));
}

TEST_F(NoteWindowFill, ANewTextReplacesWhatWasStillToCome) {
    NoteWindow* note = Open(Sample("replaced", OneLongLine('a')));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(FillOnePiece(*note));
    NoteRecord updated = note->record;
    updated.body = OneLongLine('z');
    ApplyNoteRecord(*note, updated, false);
    EXPECT_EQ(CurrentNoteText(*note), updated.body);
    PumpUntilFilled(*note);
    EXPECT_EQ(EditText(*note), Utf8ToWide(updated.body));
    // And back to a short text: nothing of the long one comes after it.
    updated.body = "short again";
    ApplyNoteRecord(*note, updated, false);
    PumpUntilFilled(*note);
    EXPECT_EQ(EditText(*note), L"short again");
    EXPECT_FALSE(NoteTextEdited(*note));
}

}  // namespace
}  // namespace dj::test
