#include "engine_fixture.h"

#include "engine/engine_ready.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "notes/note_format.h"
#include "notewindow/note_window.h"
#include "support/test_paths.h"

namespace dj::test {

void EngineTest::SetUp() {
    // The first window of a process brings up Wine's display driver and fonts, which in a fresh prefix
    // crowded by parallel tests can take longer than the engine's 10 s start-up bound. A program has
    // windows before its engine starts; the test does the same, so that bound measures the engine only.
    HWND warm =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HDC dc = ::GetDC(warm);
    TEXTMETRICW metrics;
    ::GetTextMetricsW(dc, &metrics);
    ::ReleaseDC(warm, dc);
    ::DestroyWindow(warm);
    notes_ = folder_.Child(L"notes");
    settingsKey_ = L"Software\\Brindle\\DeskjotterTests\\engine-" + std::to_wstring(::GetCurrentProcessId()) +
                   L"-" + std::to_wstring(::GetTickCount64());
    SetEngineLocations({folder_.Path(), settingsKey_});
}

void EngineTest::TearDown() {
    // The next case of this process starts from what a new process would find.
    ResetEngineProcessState();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey_.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, settingsKey_.c_str());
}

void EngineTest::PutNote(const std::string& id, const std::string& body, const std::string& folder,
                         bool trashed) {
    ::CreateDirectoryW(notes_.c_str(), nullptr);
    ::CreateDirectoryW((notes_ + L"\\trash").c_str(), nullptr);
    NoteRecord r;
    r.id = id;
    r.body = body;
    r.folder = folder;
    r.x = 100;
    r.y = 100;
    r.w = 260;
    r.h = 180;
    const std::wstring where = trashed ? notes_ + L"\\trash" : notes_;
    ASSERT_TRUE(
        WriteFileBytes(where + L"\\" + std::wstring(id.begin(), id.end()) + L".note", SerializeNote(r)));
}

NoteRecord EngineTest::Stored(const std::string& id) const {
    NoteRecord r;
    const std::string bytes = ReadFileBytes(notes_ + L"\\" + std::wstring(id.begin(), id.end()) + L".note");
    if (!bytes.empty()) ParseNote(bytes, r);
    return r;
}

bool EngineTest::Ready() {
    auto answer = RunOnEngineThreadForAnswer<bool>([](bool& ready) { ready = EnsureEngineReady(); }, 20000);
    return answer.value_or(false);
}

int EngineTest::NoteWindowsOnEngine() {
    return RunOnEngineThreadForAnswer<int>([](int& n) { n = CountNoteWindows(); }, 20000).value_or(-1);
}

std::vector<std::string> EngineTest::FoldersOnEngine() {
    return RunOnEngineThreadForAnswer<std::vector<std::string>>(
               [](std::vector<std::string>& f) { f = TheEngineState().folders.Folders(); }, 20000)
        .value_or(std::vector<std::string>{"<no answer>"});
}

}  // namespace dj::test
