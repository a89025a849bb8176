#pragma once
// A real engine in the test process: its thread, its window and real note windows, with the notes in a
// temporary folder and the folder list under a registry key of the test's own. Each case ends with the
// engine stopped and the process's engine state as a new process has it, so a suite passes as one process
// as well as one process per case.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/note_record.h"
#include "support/temp_folder.h"

namespace dj::test {

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Note files put in place before the engine reads them (or behind its back).
    void PutNote(const std::string& id, const std::string& body, const std::string& folder = "",
                 bool trashed = false);
    void WriteNoteFile(const NoteRecord& note, bool trash = false, const std::wstring& fileId = L"");
    const std::wstring& NotesFolder() const { return notes_; }
    std::wstring TrashFolder() const { return notes_ + L"\\trash"; }
    std::wstring NotePath(const std::string& id, bool trash = false) const;
    bool NoteFileExists(const std::string& id, bool trash = false) const;
    std::string ReadNote(const std::string& id, bool trash = false) const;  // raw file bytes, empty if none
    NoteRecord Stored(const std::string& id) const;                         // the parsed file
    const std::wstring& SettingsKey() const { return settingsKey_; }

    // Engine-thread work from the test, and the engine's state seen from there.
    // Runs EnsureEngineReady on the engine thread; false also when the engine did not answer.
    bool Ready();
    void OnEngine(const std::function<void()>& work);
    int OpenWindowCount();                         // -1 when the engine did not answer
    HWND NoteWindowHandle(const std::string& id);  // null when the note has no window
    std::vector<std::string> OpenWindowIds();
    std::vector<std::string> FoldersOnEngine();
    HWND EngineWindow() const;

    TempFolder folder_{L"djengine"};
    std::wstring notes_;
    std::wstring settingsKey_;
};

}  // namespace dj::test
