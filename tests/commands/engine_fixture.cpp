#include "engine_fixture.h"

#include <future>

#include "api/text_convert.h"
#include "engine/engine_host_link.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "engine/note_sync.h"
#include "host/native_hook.h"
#include "notes/note_format.h"
#include "notewindow/note_window.h"
#include "support/test_paths.h"

namespace dj::test {

namespace {
std::mutex g_eventLock;
std::vector<std::string> g_events;

bool CollectEvent(void*, const wchar_t* json) {
    std::lock_guard<std::mutex> lock(g_eventLock);
    g_events.push_back(WideToUtf8(json ? json : L""));
    return true;
}

constexpr wchar_t kManagerClass[] = L"DjTestManagerWindow";
constexpr UINT kHostExit = WM_APP + 7;

LRESULT CALLBACK ManagerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* exits = reinterpret_cast<std::atomic<int>*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case kHostExit:
        if (exits) ++*exits;
        return 0;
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

void EngineTest::SetUp() {
    // A program has windows before its engine starts. The first window of a process brings up Wine's
    // display driver and fonts, which in a crowded test run can outlast the engine's 10 s start bound.
    static HWND warm = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    (void)warm;
    base_ = std::make_unique<TempFolder>(L"djcmd");
    static std::atomic<unsigned> counter{0};
    settingsKey_ = L"Software\\Brindle\\DeskjotterTests\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                   std::to_wstring(counter++);
    SetEngineLocations({base_->Path(), settingsKey_});
    ClearEvents();
    PublishEngineHostLink({nullptr, &CollectEvent, nullptr});
}

void EngineTest::TearDown() {
    // The next case of this process starts from what a new process would find.
    ResetEngineProcessState();
    if (manager_) {
        ::PostMessageW(manager_, WM_CLOSE, 0, 0);
        managerThread_.join();
        manager_ = nullptr;
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey_.c_str());
    base_.reset();
}

void EngineTest::StartManager(bool visible) {
    std::promise<HWND> created;
    auto ready = created.get_future();
    managerThread_ = std::thread([this, visible, &created] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ManagerProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kManagerClass;
        ::RegisterClassExW(&wc);
        HWND window = ::CreateWindowExW(0, kManagerClass, L"manager", WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0),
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

HookAnswer EngineTest::Ui(const std::wstring& line, int capacity) {
    std::wstring buffer(static_cast<size_t>(capacity), L'\0');
    HookAnswer answer;
    answer.code = NativeHook(line.c_str(), buffer.data(), capacity);
    answer.wide = buffer.c_str();
    answer.text = WideToUtf8(answer.wide);
    if (auto parsed = ParseJson(answer.text)) {
        answer.json = *parsed;
        answer.isJson = true;
    }
    return answer;
}

Json EngineTest::UiOk(const std::wstring& line) {
    const HookAnswer answer = Ui(line);
    EXPECT_EQ(answer.code, 0) << WideToUtf8(line) << " -> " << answer.text;
    EXPECT_TRUE(answer.isJson) << answer.text;
    EXPECT_TRUE(answer.json["ok"] == J("true")) << answer.text;
    return answer.json;
}

std::wstring EngineTest::NotePath(const std::string& id, bool trash) const {
    return (trash ? TrashFolder() : NotesFolder()) + L"\\" + Utf8ToWide(id) + L".note";
}

void EngineTest::WriteNoteFile(const NoteRecord& note, bool trash, const std::wstring& fileId) {
    ::CreateDirectoryW(NotesFolder().c_str(), nullptr);
    ::CreateDirectoryW(TrashFolder().c_str(), nullptr);
    const std::wstring path = fileId.empty() ? NotePath(note.id, trash)
                                             : (trash ? TrashFolder() : NotesFolder()) + L"\\" + fileId + L".note";
    ASSERT_TRUE(WriteFileBytes(path, SerializeNote(note)));
}

bool EngineTest::NoteFileExists(const std::string& id, bool trash) const {
    return ::GetFileAttributesW(NotePath(id, trash).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string EngineTest::ReadNote(const std::string& id, bool trash) const {
    return ReadFileBytes(NotePath(id, trash));
}

void EngineTest::OnEngine(const std::function<void()>& work) {
    ASSERT_TRUE(RunOnEngineThread(work, 10000));
}

int EngineTest::OpenWindowCount() {
    int count = -1;
    OnEngine([&] { count = CountNoteWindows(); });
    return count;
}

HWND EngineTest::NoteWindowHandle(const std::string& id) {
    HWND window = nullptr;
    OnEngine([&] {
        if (NoteWindow* note = FindNoteWindow(id)) window = note->window;
    });
    return window;
}

std::vector<std::string> EngineTest::OpenWindowIds() {
    std::vector<std::string> ids;
    OnEngine([&] {
        for (const NoteWindow* note : TheEngineState().noteWindows) ids.push_back(note->record.id);
    });
    return ids;
}

HWND EngineTest::EngineWindow() const { return TheNativeEngine().engineWindow.load(); }

std::vector<std::string> EngineTest::Events() {
    std::lock_guard<std::mutex> lock(g_eventLock);
    return g_events;
}

void EngineTest::ClearEvents() {
    // Notices that the engine has queued already (a window's save), and the changes made to the files
    // behind its back so far, belong to what came before.
    if (EngineWindow()) RunOnEngineThread([] { SyncNotesNow(); }, 10000);
    std::lock_guard<std::mutex> lock(g_eventLock);
    g_events.clear();
}

int EngineTest::CountEvents(const std::string& event) {
    int n = 0;
    for (const std::string& e : Events()) n += e == event;
    return n;
}

std::vector<std::string> NoteIds(const Json& notes) {
    std::vector<std::string> ids;
    for (const Json& note : notes.items) ids.push_back(note["id"].text);
    return ids;
}

}  // namespace dj::test
