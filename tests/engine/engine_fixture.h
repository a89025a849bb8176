#pragma once
// An engine pointed at a temporary notes folder and a settings key of its own, stopped after each test.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/note_record.h"
#include "notes/note_store.h"
#include "support/temp_folder.h"

namespace dj::test {

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a note file into the test's notes folder (or its trash).
    void PutNote(const std::string& id, const std::string& body, const std::string& folder = "",
                 bool trashed = false);
    NoteRecord Stored(const std::string& id) const;
    // Runs EnsureEngineReady on the engine thread; false also when the engine did not answer.
    bool Ready();
    int NoteWindowsOnEngine();
    std::vector<std::string> FoldersOnEngine();

    TempFolder folder_{L"djengine"};
    std::wstring notes_;
    std::wstring settingsKey_;
};

}  // namespace dj::test
