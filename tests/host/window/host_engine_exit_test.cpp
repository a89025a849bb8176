// The tray's exit with a running engine: every note window saved, the tray icon gone, the window gone, all
// within the close time-out. The note windows are left to the process's end.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_exit.h"
#include "engine/engine_host_link.h"
#include "engine/engine_ready.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "entry/window_mode.h"
#include "host/window/tool_host_state.h"
#include "host/window/window.h"
#include "host_window_fixture.h"
#include "notes/note_store.h"
#include "notewindow/note_window.h"
#include "support/temp_folder.h"

namespace dj::test {
namespace {

using HostEngineExit = HostWindowFixture;

TEST_F(HostEngineExit, TrayExitSavesEveryNoteAndRemovesTheTrayIcon) {
    TempFolder folder(L"djhostexit");
    NoteStore store(folder.Path());
    ASSERT_TRUE(store.PrepareFolders());
    for (const char* id : {"first", "second"}) {
        NoteRecord note;
        note.id = id;
        note.body = "as stored";
        note.x = note.y = 120;
        ASSERT_TRUE(store.SaveNote(note));
    }
    const std::wstring engineKey =
        L"Software\\Brindle\\DeskjotterTests\\hostexit-" + std::to_wstring(::GetCurrentProcessId());
    SetEngineLocations({folder.Path(), engineKey});

    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    // The engine starts as the page's first command starts it: from another thread, while this one pumps
    // (the engine shows and hides the manager window on its way up).
    std::atomic<int> typed{-1};
    std::thread starter([&] {
        if (!EnsureEngineThread()) {
            typed = 0;
            return;
        }
        // The windows open at the turns after the initialisation: the typing comes in a task of its own.
        const bool ready =
            RunOnEngineThreadForAnswer<bool>([](bool& done) { done = EnsureEngineReady(); }, 20000)
                .value_or(false);
        auto answer = RunOnEngineThreadForAnswer<bool>(
            [ready](bool& done) {
                done = ready;
                for (const char* id : {"first", "second"}) {
                    NoteWindow* note = FindNoteWindow(id);
                    done = done && note && ::SetWindowTextW(note->edit, L"typed before the exit");
                }
            },
            20000);
        typed = answer.value_or(false) ? 1 : 0;
    });
    const bool started = PumpUntil([&] { return typed.load() >= 0; }, 40000);
    starter.join();
    ASSERT_TRUE(started);
    ASSERT_EQ(typed.load(), 1);
    ASSERT_EQ(CurrentEngineShutdownHook(), &PrepareEngineForProcessExitHook);

    const ULONGLONG start = ::GetTickCount64();
    ASSERT_TRUE(ExitAndWait(15000));
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    // At most the close time-out plus 300 ms (with room for a loaded machine), even while the engine is
    // still removing its tray icon (about 2 s when it is the prefix's last one).
    EXPECT_LT(elapsed, 2800u + 1200u);
    EXPECT_TRUE(PrepareEngineForProcessExit(0)) << "the close waited for the engine's part";
    EXPECT_FALSE(TheNativeEngine().trayIconAdded);
    std::vector<NoteRecord> notes;
    store.ListNotes(notes);
    ASSERT_EQ(notes.size(), 2u);
    for (const NoteRecord& note : notes) EXPECT_EQ(note.body, "typed before the exit") << note.id;

    ResetEngineProcessState();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, engineKey.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, engineKey.c_str());
}

// Window mode starts the engine beside the browser, so an exit can come while the engine is still coming up
// (reading the notes, opening their windows, adding the tray icon) and before the page exists. At any such
// moment the exit ends the window and readies the engine for the process end within its bounds, and no
// note is lost or damaged.
TEST_F(HostEngineExit, ExitAtAnyMomentOfTheEarlyEngineStartIsClean) {
    TempFolder folder(L"djhostearly");
    NoteStore store(folder.Path());
    ASSERT_TRUE(store.PrepareFolders());
    constexpr int kNotes = 30;
    for (int i = 0; i < kNotes; ++i) {
        NoteRecord note;
        note.id = "n";
        note.id += std::to_string(i);
        note.body = "as stored ";
        note.body += std::to_string(i);
        note.x = note.y = 100 + i;
        ASSERT_TRUE(store.SaveNote(note));
    }
    const std::wstring engineKey =
        L"Software\\Brindle\\DeskjotterTests\\hostearly-" + std::to_wstring(::GetCurrentProcessId());
    config_.onStarted = &StartEngineBesideTheBrowser;

    const DWORD delays[] = {0, 30, 150, 600};
    for (const DWORD delayMs : delays) {
        SCOPED_TRACE(delayMs);
        SetEngineLocations({folder.Path(), engineKey});
        ASSERT_TRUE(Start());
        ASSERT_NE(TheNativeEngine().engineWindow.load(), nullptr) << "started with the window";
        PumpFor(delayMs);
        const ULONGLONG start = ::GetTickCount64();
        ASSERT_TRUE(ExitAndWait(20000)) << "the window stayed";
        const ULONGLONG elapsed = ::GetTickCount64() - start;
        EXPECT_TRUE(PrepareEngineForProcessExit(15000)) << "the engine's part of the exit ended";
        EXPECT_FALSE(TheNativeEngine().trayIconAdded) << "no tray icon left";
        std::printf("[ measured ] exit %lu ms into the start: window gone after %llu ms\n", delayMs, elapsed);

        std::vector<NoteRecord> notes;
        store.ListNotes(notes);
        EXPECT_EQ(notes.size(), static_cast<size_t>(kNotes));
        for (const NoteRecord& note : notes) {
            std::string expected = "as stored ";
            expected.append(note.id, 1, std::string::npos);
            EXPECT_EQ(note.body, expected) << note.id;
        }
        for (const wchar_t* left : {L"\\notes\\*.tmp", L"\\.notes-saving\\*.note.*"}) {
            WIN32_FIND_DATAW found{};
            HANDLE search = ::FindFirstFileW((folder.Path() + left).c_str(), &found);
            EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a save left its temporary file";
            if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
        }

        ResetEngineProcessState();
        if (delayMs != delays[std::size(delays) - 1]) TearDownToolHost(*host_);  // the last one: TearDown
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, engineKey.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, engineKey.c_str());
}

}  // namespace
}  // namespace dj::test
