// A process that ends while its engine runs still closes and saves every note on the way out: the
// engine object stops itself at process exit.
#include <windows.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/engine_ready.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "notes/note_format.h"
#include "notes/note_store.h"
#include "notewindow/note_window.h"
#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace dj::test {
namespace {

constexpr wchar_t kFolderVariable[] = L"DJ_ENGINE_EXIT_TEST_FOLDER";

// Run only as the child of the test below: starts the engine on the given folder, types into the note
// and returns without stopping anything.
TEST(DISABLED_EngineExitChild, TypeAndLeave) {
    wchar_t folder[MAX_PATH] = {};
    ASSERT_GT(::GetEnvironmentVariableW(kFolderVariable, folder, MAX_PATH), 0u);
    SetEngineLocations({folder, std::wstring(L"Software\\Brindle\\DeskjotterTests\\exit-") +
                                    std::to_wstring(::GetCurrentProcessId())});
    ASSERT_TRUE(EnsureEngineThread());
    // The windows open at the turns after the initialisation: the typing comes in a task of its own.
    const bool ready = RunOnEngineThreadForAnswer<bool>([](bool& done) { done = EnsureEngineReady(); }, 20000)
                           .value_or(false);
    auto typed = RunOnEngineThreadForAnswer<bool>(
        [ready](bool& done) {
            done = ready;
            NoteWindow* note = FindNoteWindow("leaving");
            done = done && note && ::SetWindowTextW(note->edit, L"typed just before the exit");
        },
        20000);
    ASSERT_TRUE(typed.value_or(false));
}

TEST(EngineExit, ProcessExitClosesAndSavesEveryNote) {
    TempFolder folder(L"djexit");
    NoteStore store(folder.Path());
    ASSERT_TRUE(store.PrepareFolders());
    NoteRecord note;
    note.id = "leaving";
    note.body = "as stored";
    note.x = note.y = 100;
    ASSERT_TRUE(store.SaveNote(note));
    ASSERT_TRUE(::SetEnvironmentVariableW(kFolderVariable, folder.Path().c_str()));

    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    ChildOptions options;
    options.timeoutMs = 60000;
    const ChildRun run =
        RunChild(L"\"" + std::wstring(self) +
                     L"\" --gtest_also_run_disabled_tests --gtest_filter=DISABLED_EngineExitChild.*",
                 options);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u) << run.out;
    std::vector<NoteRecord> notes;
    store.ListNotes(notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].body, "typed just before the exit");
    EXPECT_FALSE(notes[0].modified.empty());
}

}  // namespace
}  // namespace dj::test
