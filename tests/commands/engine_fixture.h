#pragma once
// A real engine in the test process: its thread, its window and real note windows, with the notes in a
// temporary folder and the folder list under a registry key of the test's own. The manager window is a
// plain window on a thread of its own that keeps pumping messages, as the host's UI thread does while the
// hook blocks a worker thread. Events the engine pushes are collected.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "notes/note_record.h"
#include "support/temp_folder.h"
#include "test_json.h"

namespace dj::test {

inline constexpr char kChangedEvent[] = "{\"type\":\"deskjotter\",\"event\":\"changed\"}";
inline constexpr char kShowEvent[] = "{\"type\":\"deskjotter\",\"event\":\"show\"}";

struct HookAnswer {
    int code = -1;
    std::wstring wide;  // exactly what the hook wrote
    std::string text;   // the same in UTF-8
    Json json;          // parsed (Null when it is not JSON)
    bool isJson = false;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a command line through the hook, as the command runner does.
    HookAnswer Ui(const std::wstring& line, int capacity = 262144);
    // Ui that must succeed; returns the parsed answer.
    Json UiOk(const std::wstring& line);

    // A manager window, known to the engine before its first command (visible or hidden).
    void StartManager(bool visible);
    HWND Manager() const { return manager_; }
    bool ManagerVisible() const { return manager_ && ::IsWindowVisible(manager_); }
    int ExitRequests() const { return exitRequests_.load(); }

    // Note files put in place before the engine reads them (or behind its back).
    void WriteNoteFile(const NoteRecord& note, bool trash = false, const std::wstring& fileId = L"");
    std::wstring NotesFolder() const { return base_->Child(L"notes"); }
    std::wstring TrashFolder() const { return base_->Child(L"notes\\trash"); }
    std::wstring NotePath(const std::string& id, bool trash = false) const;
    bool NoteFileExists(const std::string& id, bool trash = false) const;
    std::string ReadNote(const std::string& id, bool trash = false) const;  // raw file bytes, empty if none

    // Engine-thread work from the test, and the engine's state seen from there.
    void OnEngine(const std::function<void()>& work);
    int OpenWindowCount();
    HWND NoteWindowHandle(const std::string& id);  // null when the note has no window
    std::vector<std::string> OpenWindowIds();
    HWND EngineWindow() const;

    std::vector<std::string> Events();  // UTF-8, in arrival order
    void ClearEvents();
    int CountEvents(const std::string& event);

    const std::wstring& SettingsKey() const { return settingsKey_; }

private:
    std::unique_ptr<TempFolder> base_;
    std::wstring settingsKey_;
    std::thread managerThread_;
    HWND manager_ = nullptr;
    std::atomic<int> exitRequests_{0};
};

// Every id of a JSON array of notes, in order.
std::vector<std::string> NoteIds(const Json& notes);

}  // namespace dj::test
