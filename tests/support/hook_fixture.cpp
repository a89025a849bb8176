/*
 * Runs command lines through NativeHook and gathers the event texts that come back through the
 * published host link. CollectEvent appends each text to a global list under a mutex, and the
 * fixture's event methods read or empty that list under the same mutex. A test that needs a
 * manager window calls StartManager first, which publishes the link again with that window;
 * TearDown resets the engine state before it closes the window.
 */
#include "support/hook_fixture.h"

#include <future>
#include <mutex>

#include "engine/engine_host_link.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "engine/note_sync.h"
#include "host/native_hook/native_hook.h"
#include "notes/note_format.h"
#include "notewindow/note_window.h"
#include "platform/text_convert.h"
#include "support/test_paths.h"
#include "support/wait_until.h"

namespace dj::test {

namespace {
std::mutex g_eventLock;
// Global because CollectEvent ignores its context argument and so knows no fixture; SetUp empties
// it, or events would carry over between cases.
std::vector<std::string> g_events;

bool CollectEvent(void*, const wchar_t* json) {
    std::lock_guard<std::mutex> lock(g_eventLock);
    g_events.push_back(WideToUtf8(json ? json : L""));
    return true;
}

constexpr wchar_t kManagerClass[] = L"DjTestManagerWindow";
constexpr UINT kHostExit = WM_APP + 7;
constexpr UINT kHoldThread = WM_APP + 8;  // wParam: an event that ends the hold; lParam: set while held

LRESULT CALLBACK ManagerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that arrive before WM_NCCREATE has stored the counter, hence the check
    // before counting.
    auto* exits = reinterpret_cast<std::atomic<int>*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case kHostExit:
            if (exits) ++*exits;
            return 0;
        case kHoldThread: {
            auto* held = reinterpret_cast<std::atomic<bool>*>(lParam);
            // Set before the wait starts, so that HoldManagerThread returns only once this thread
            // has stopped pumping messages.
            held->store(true);
            ::WaitForSingleObject(reinterpret_cast<HANDLE>(wParam), INFINITE);
            held->store(false);
            return 0;
        }
        case WM_CLOSE:
            ::DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}
}  // namespace

void HookTest::SetUp() {
    EngineTest::SetUp();
    ClearEvents();
    PublishEngineHostLink({nullptr, &CollectEvent, nullptr});
}

void HookTest::TearDown() {
    ResetEngineProcessState();
    // WM_CLOSE leads through WM_DESTROY to the quit message that ends the thread's loop, which
    // lets join return. A held thread must have been released by now, or join waits forever.
    if (manager_) {
        ::PostMessageW(manager_, WM_CLOSE, 0, 0);
        managerThread_.join();
        manager_ = nullptr;
    }
    EngineTest::TearDown();
}

void HookTest::StartManager(bool visible) {
    std::promise<HWND> created;
    auto ready = created.get_future();
    // The window is created on the thread that pumps it, since Windows queues a window's messages
    // to its creating thread. The promise hands the handle back.
    managerThread_ = std::thread([this, visible, &created] {
        // In a later case of the same process the class already exists; the registration result
        // goes unchecked because the earlier one still serves.
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ManagerProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kManagerClass;
        ::RegisterClassExW(&wc);
        HWND window =
            ::CreateWindowExW(0, kManagerClass, L"manager", WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0),
                              40, 40, 300, 200, nullptr, nullptr, wc.hInstance, &exitRequests_);
        created.set_value(window);
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    });
    manager_ = ready.get();
    ASSERT_NE(manager_, nullptr);
    PublishEngineHostLink({manager_, &CollectEvent, nullptr});
}

// The release handle must stay open until the hold has ended, as the manager's thread waits on it
// without a time limit.
void HookTest::HoldManagerThread(HANDLE release) {
    ::PostMessageW(manager_, kHoldThread, reinterpret_cast<WPARAM>(release),
                   reinterpret_cast<LPARAM>(&managerHeld_));
    ASSERT_TRUE(WaitUntil([this] { return managerHeld_.load(); }, 10000, 10));
}

bool HookTest::ManagerBecomes(bool visible) const {
    return WaitUntil([this, visible] { return ManagerVisible() == visible; }, 10000, 10);
}

HookAnswer HookTest::Ui(const std::wstring& line, int capacity) {
    std::wstring buffer(static_cast<size_t>(capacity), L'\0');
    HookAnswer answer;
    answer.code = NativeHook(line.c_str(), buffer.data(), capacity);
    // Copies up to the first null, so the unused rest of the buffer is dropped.
    answer.wide = buffer.c_str();
    answer.text = WideToUtf8(answer.wide);
    if (auto parsed = ParseJson(answer.text)) {
        answer.json = *parsed;
        answer.isJson = true;
    }
    return answer;
}

Json HookTest::UiOk(const std::wstring& line) {
    const HookAnswer answer = Ui(line);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; after a
    // failure the caller still gets the answer's json, Null if nothing parsed.
    EXPECT_EQ(answer.code, 0) << WideToUtf8(line) << " -> " << answer.text;
    EXPECT_TRUE(answer.isJson) << answer.text;
    EXPECT_TRUE(answer.json.Get("ok") == J("true")) << answer.text;
    return answer.json;
}

std::vector<std::string> HookTest::Events() {
    std::lock_guard<std::mutex> lock(g_eventLock);
    return g_events;
}

void HookTest::ClearEvents() {
    // Notices that the engine has queued already (a window's save), and the changes made to the files
    // behind its back so far, belong to what came before.
    if (EngineWindow()) RunOnEngineThread([] { SyncNotesNow(); }, 10000);
    // Taken only after the engine's work is done: CollectEvent needs this lock too, so holding it
    // across the sync could block an event being delivered.
    std::lock_guard<std::mutex> lock(g_eventLock);
    g_events.clear();
}

int HookTest::CountEvents(const std::string& event) {
    int n = 0;
    // Compares whole texts: with two changed events and one show event collected, kChangedEvent
    // counts 2.
    for (const std::string& e : Events()) n += e == event;
    return n;
}

std::vector<std::string> NoteIds(const Json& notes) {
    std::vector<std::string> ids;
    for (const Json& note : notes.Items()) ids.push_back(note.Get("id").AsString());
    return ids;
}

}  // namespace dj::test
