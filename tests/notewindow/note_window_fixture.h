#pragma once
// Shared pieces of the note window tests: a store in a temporary folder, a stand-in engine window that
// counts change notices, captures of real windows and reading back saved notes.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/note_record.h"
#include "notes/note_store.h"
#include "notewindow/note_window.h"
#include "support/temp_folder.h"

namespace dj::test {

// A window capture: 32-bit pixels, top-down, read back as COLORREF values.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> bgra;
    std::uint32_t At(int x, int y) const;  // COLORREF (0x00BBGGRR)
};
// What the window shows, read from its own device context after it painted.
Capture CaptureWindow(HWND window);
// The window's face painted by PaintNoteWindow into a memory bitmap of the window's client size.
Capture PaintIntoMemory(const NoteWindow& note);

// Handles every message waiting for this thread, without waiting for more.
void PumpMessages();

class NoteWindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A record at a visible place with the given id and text; everything else as a fresh record.
    static NoteRecord Sample(const std::string& id, const std::string& body = "便笺正文");
    NoteWindow* Open(const NoteRecord& record);
    // The note as stored in the notes folder (empty id when there is no file).
    NoteRecord Stored(const std::string& id) const;
    bool InNotes(const std::string& id) const;
    bool InTrash(const std::string& id) const;
    // Change notices that reached the stand-in engine window since the last call.
    int TakeNotices();
    // Forgets what the note file holds, so a test can tell whether the next step saved it.
    void ForgetFile(const std::string& id);

    TempFolder folder_{L"djnote"};
    std::unique_ptr<NoteStore> store_;
    HWND engine_ = nullptr;
};

}  // namespace dj::test

namespace dj::test {

// Watches one thread's windows from a thread of its own and closes the first message box with the given
// caption, remembering the box's text. Stops watching when destroyed.
class MessageBoxCloser {
  public:
    MessageBoxCloser(DWORD threadId, std::wstring caption);
    ~MessageBoxCloser();
    MessageBoxCloser(const MessageBoxCloser&) = delete;
    MessageBoxCloser& operator=(const MessageBoxCloser&) = delete;

    int Closed() const;         // how many boxes it closed
    std::wstring Text() const;  // the static text of the last box closed

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace dj::test
