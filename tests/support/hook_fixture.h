#pragma once
// The engine fixture seen from the manager page: commands run through the hook as the command runner runs
// them, events the engine pushes are collected, and the manager window is a plain window on a thread of
// its own that keeps pumping messages, as the host's UI thread does while the hook blocks a worker thread.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_fixture.h"
#include "support/test_json.h"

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

class HookTest : public EngineTest {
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
    // Waits (up to 10 s) until the window is shown or hidden, as the manager's thread gets to it.
    bool ManagerBecomes(bool visible) const;
    // Keeps the manager's thread busy in one message until release is set.
    void HoldManagerThread(HANDLE release);
    int ExitRequests() const { return exitRequests_.load(); }

    std::vector<std::string> Events();  // UTF-8, in arrival order
    void ClearEvents();
    int CountEvents(const std::string& event);

  private:
    std::thread managerThread_;
    HWND manager_ = nullptr;
    std::atomic<int> exitRequests_{0};
    std::atomic<bool> managerHeld_{false};
};

// Every id of a JSON array of notes, in order.
std::vector<std::string> NoteIds(const Json& notes);

}  // namespace dj::test
