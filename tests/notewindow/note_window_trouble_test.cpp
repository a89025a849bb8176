// A window whose save fails keeps its text, says so in its caption and tries again; a note grown past what
// the store can read back is not saved at all; a window that did not change does not rewrite its file.
#include <gtest/gtest.h>

#include "note_window_fixture.h"
#include "notes/note_format.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"
#include "support/test_paths.h"

namespace dj::test {
namespace {

using NoteWindowTrouble = NoteWindowTest;

std::wstring CaptionOf(const NoteWindow& note) {
    wchar_t text[128] = {};
    ::GetWindowTextW(note.window, text, 128);
    return text;
}

void Type(const NoteWindow& note, const wchar_t* text) {
    const int end = ::GetWindowTextLengthW(note.edit);
    ::SendMessageW(note.edit, EM_SETSEL, static_cast<WPARAM>(end), end);
    ::SendMessageW(note.edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

TEST_F(NoteWindowTrouble, FailedAutosaveKeepsTheTextTellsTheUserAndRetries) {
    NoteWindow* note = Open(Sample("held", "first"));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(SaveNoteWindow(*note));
    const std::wstring path = store_->NotesFolder() + L"\\held.note";
    {
        // Another program holds the file without delete sharing for longer than the store waits.
        UniqueFile held(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        Type(*note, L" typed");
        ::SendMessageW(note->window, WM_TIMER, kNoteSaveTimerId, 0);
        EXPECT_EQ(Stored("held").body, "first");
        EXPECT_EQ(note->saveTrouble, NoteSaveTrouble::Failed);
        EXPECT_EQ(CaptionOf(*note).rfind(L"（未保存）", 0), 0u) << "the caption tells the user";
        wchar_t text[64] = {};
        ::GetWindowTextW(note->edit, text, 64);
        EXPECT_STREQ(text, L"first typed") << "the text stays in the window";
        // The retry timer runs: stopping it tells that it was armed.
        EXPECT_TRUE(::KillTimer(note->window, kNoteRetryTimerId));
        ::SetTimer(note->window, kNoteRetryTimerId, kNoteRetryDelayMs, nullptr);
    }
    // The other program let go: the retry saves without any further change, within a bounded wait.
    for (int i = 0; i < 200 && note->saveTrouble != NoteSaveTrouble::None; ++i) {
        PumpMessages();
        ::Sleep(50);
    }
    EXPECT_EQ(note->saveTrouble, NoteSaveTrouble::None);
    EXPECT_EQ(Stored("held").body, "first typed");
    EXPECT_EQ(CaptionOf(*note).find(L"未保存"), std::wstring::npos);
}

TEST_F(NoteWindowTrouble, NoteTooLargeToReadBackIsNotSavedAndTheUserIsTold) {
    // The edit shows the text up to the NUL; the note's whole text is over the limit once a save writes it.
    NoteRecord r = Sample("huge", std::string("short\0", 6) + std::string(kMaxNoteFileBytes, 'x'));
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    RunNoteMenuCommand(*note, kMenuGreen);
    EXPECT_FALSE(InNotes("huge")) << "no file the store could not read back";
    EXPECT_EQ(note->saveTrouble, NoteSaveTrouble::TooLarge);
    EXPECT_EQ(CaptionOf(*note).rfind(L"（过大，未保存）", 0), 0u);
    EXPECT_EQ(note->record.body.size(), r.body.size()) << "the window keeps the text";
    // Cut down by the user, it saves.
    ::SetWindowTextW(note->edit, L"short now");
    ::SendMessageW(note->window, WM_TIMER, kNoteSaveTimerId, 0);
    EXPECT_EQ(Stored("huge").body, "short now");
    EXPECT_EQ(note->saveTrouble, NoteSaveTrouble::None);
}

TEST_F(NoteWindowTrouble, UnchangedWindowDoesNotRewriteItsFileAndKeepsBytesItCannotShow) {
    const std::string body = std::string("caf\xE9 \0hidden", 12);
    NoteRecord r = Sample("bytes", body);
    r.created = "2024-01-05T09:30:11";
    r.modified = "2024-01-05T09:30:11";
    ASSERT_TRUE(store_->SaveNote(r));
    const std::string before = ReadFileBytes(store_->NotesFolder() + L"\\bytes.note");
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    // Focus loss and a save request without a change: the file stays as it was, byte for byte.
    ::SendMessageW(note->edit, WM_KILLFOCUS, 0, 0);
    EXPECT_TRUE(SaveNoteWindow(*note));
    EXPECT_EQ(ReadFileBytes(store_->NotesFolder() + L"\\bytes.note"), before);
    // A change that is not the text keeps the bytes of the text.
    RunNoteMenuCommand(*note, kMenuPink);
    EXPECT_EQ(Stored("bytes").body, body);
    EXPECT_EQ(Stored("bytes").color, 0xDED6FFu);
    // Once the user edits the text, the edit's text is the note.
    Type(*note, L"!");
    ::SendMessageW(note->window, WM_TIMER, kNoteSaveTimerId, 0);
    wchar_t shown[64] = {};
    ::GetWindowTextW(note->edit, shown, 64);
    EXPECT_EQ(std::wstring(shown).substr(0, 3), L"caf");
    EXPECT_EQ(Stored("bytes").body, WideToUtf8(shown));
    EXPECT_EQ(Stored("bytes").body.find("hidden"), std::string::npos);
}

}  // namespace
}  // namespace dj::test
