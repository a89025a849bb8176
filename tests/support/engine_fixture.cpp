/*
 * Runs each test case against a real engine living in the test process. SetUp points the engine at
 * a temporary folder and a registry key made for the case, and TearDown resets the engine's state
 * before that key is deleted. Note files are written and read directly on disk from the test's
 * thread, while questions about windows and folders run on the engine thread and are waited for
 * with a bound.
 */
#include "support/engine_fixture.h"

#include <atomic>

#include "engine/engine_ready.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "notes/note_format.h"
#include "notewindow/note_window.h"
#include "platform/text_convert.h"
#include "support/test_note.h"
#include "support/test_paths.h"

namespace dj::test {

void EngineTest::SetUp() {
    // A program has windows before its engine starts. The first window of a process brings up Wine's
    // display driver and fonts, which in a crowded test run can outlast the engine's 10 s start bound.
    static HWND warm =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    (void)warm;
    notes_ = folder_.Child(L"notes");
    static std::atomic<unsigned> counter{0};
    // The process id keeps test programs that run side by side apart, and the counter does so for
    // cases within one process: the third case of process 4120 gets engine-4120-2.
    settingsKey_ = L"Software\\Brindle\\DeskjotterTests\\engine-" + std::to_wstring(::GetCurrentProcessId()) +
                   L"-" + std::to_wstring(counter++);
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
    WriteNoteFile(TestNote(id, body, {}, folder), trashed);
}

// The notes folder is made first because the trash lies inside it and CreateDirectoryW creates one
// level at a time. When a folder already exists the call merely fails, which is ignored.
void EngineTest::WriteNoteFile(const NoteRecord& note, bool trash, const std::wstring& fileId) {
    ::CreateDirectoryW(NotesFolder().c_str(), nullptr);
    ::CreateDirectoryW(TrashFolder().c_str(), nullptr);
    // With a fileId the file name and the record's id can differ: id "a" with fileId "b" is
    // written to b.note.
    const std::wstring path = fileId.empty()
                                  ? NotePath(note.id, trash)
                                  : (trash ? TrashFolder() : NotesFolder()) + L"\\" + fileId + L".note";
    ASSERT_TRUE(WriteFileBytes(path, SerializeNote(note)));
}

std::wstring EngineTest::NotePath(const std::string& id, bool trash) const {
    return (trash ? TrashFolder() : NotesFolder()) + L"\\" + Utf8ToWide(id) + L".note";
}

bool EngineTest::NoteFileExists(const std::string& id, bool trash) const {
    return ::GetFileAttributesW(NotePath(id, trash).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string EngineTest::ReadNote(const std::string& id, bool trash) const {
    return ReadFileBytes(NotePath(id, trash));
}

NoteRecord EngineTest::Stored(const std::string& id) const {
    NoteRecord r;
    const std::string bytes = ReadNote(id);
    // A missing or empty file gives a default record, so use NoteFileExists to tell absence from
    // content.
    if (!bytes.empty()) ParseNote(bytes, r);
    return r;
}

bool EngineTest::Ready() {
    auto answer = RunOnEngineThreadForAnswer<bool>([](bool& ready) { ready = EnsureEngineReady(); }, 20000);
    return answer.value_or(false);
}

void EngineTest::OnEngine(const std::function<void()>& work) {
    // A failed assertion returns from this helper only; the case is marked as failed, but the
    // caller's next statements still run.
    ASSERT_TRUE(RunOnEngineThread(work, 10000));
}

int EngineTest::OpenWindowCount() {
    return RunOnEngineThreadForAnswer<int>([](int& n) { n = CountNoteWindows(); }, 20000).value_or(-1);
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
        // The ids are copied here, so no NoteWindow pointer is used outside the engine thread.
        for (const NoteWindow* note : OpenNoteWindows()) ids.push_back(note->record.id);
    });
    return ids;
}

std::vector<std::string> EngineTest::FoldersOnEngine() {
    // The placeholder makes a missed answer differ from an empty folder list in a comparison.
    return RunOnEngineThreadForAnswer<std::vector<std::string>>(
               [](std::vector<std::string>& f) { f = TheEngineState().folders.Folders(); }, 20000)
        .value_or(std::vector<std::string>{"<no answer>"});
}

HWND EngineTest::EngineWindow() const {
    return TheNativeEngine().engineWindow.load();
}

}  // namespace dj::test
