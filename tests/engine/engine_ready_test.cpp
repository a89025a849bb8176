// The engine's one-time initialisation: store, recovery, folders, one window per note, the manager
// window's visibility, and a retry after a failure.
#include <thread>

#include <gtest/gtest.h>

#include "engine/engine_host_link.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "notes/folder_list.h"
#include "notes/note_format.h"
#include "notewindow/note_window.h"
#include "platform/unique_handle.h"
#include "support/engine_fixture.h"
#include "support/test_paths.h"
#include "support/wait_until.h"

namespace dj::test {
namespace {

using EngineReady = EngineTest;

// A plain window standing in for the host's manager window, on a thread of its own that keeps pumping
// messages as the host's UI thread does (showing or hiding it from the engine thread waits for that).
class ManagerStandIn {
  public:
    // busy: the window's thread takes no message until Release, as the host's thread while it starts the
    // browser.
    explicit ManagerStandIn(bool visible, bool busy = false) {
        UniqueHandle created(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        HANDLE createdEvent = created.Get();
        HANDLE releaseEvent = release_.Get();
        if (!busy) ::SetEvent(releaseEvent);
        thread_ = std::thread([this, visible, createdEvent, releaseEvent] {
            threadId_ = ::GetCurrentThreadId();
            window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"manager",
                                        WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 0, 50, 50, nullptr, nullptr,
                                        ::GetModuleHandleW(nullptr), nullptr);
            ::SetEvent(createdEvent);
            ::WaitForSingleObject(releaseEvent, 60000);
            MSG msg;
            while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
            ::DestroyWindow(window_);
        });
        ::WaitForSingleObject(createdEvent, 10000);
        EngineHostLink link;
        link.managerWindow = window_;
        PublishEngineHostLink(link);
    }
    ~ManagerStandIn() {
        ClearEngineHostLink();
        Release();
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    void Release() { ::SetEvent(release_.Get()); }
    // The window's thread takes the engine's show or hide in its own turn: true once the window is as asked
    // (within 10 s).
    bool Becomes(bool visible) const {
        return WaitUntil([this, visible] { return (::IsWindowVisible(window_) != FALSE) == visible; }, 10000,
                         10);
    }

  private:
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    UniqueHandle release_{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::thread thread_;
};

TEST_F(EngineReady, UnusableNotesFolderFailsAndTheNextCommandRetries) {
    // A file where the notes folder belongs: the trash folder cannot be made inside it.
    ASSERT_TRUE(WriteFileBytes(notes_, "in the way"));
    ASSERT_TRUE(EnsureEngineThread());
    EXPECT_FALSE(Ready());
    // The engine's state is read on its own thread, and the pair is copied back to the test.
    auto state = RunOnEngineThreadForAnswer<std::pair<bool, bool>>(
        [](std::pair<bool, bool>& s) {
            s = {TheEngineState().store != nullptr, TheEngineState().initAttempted};
        },
        20000);
    // An empty answer means the engine did not reply, which must not be mistaken for a pair of
    // false values.
    ASSERT_TRUE(state.has_value());
    EXPECT_FALSE(state->first) << "no store";
    EXPECT_FALSE(state->second) << "not remembered as attempted";
    EXPECT_FALSE(Ready()) << "still unusable";

    // The blocking file has to go first, since PutNote creates a folder of the same name.
    ASSERT_TRUE(::DeleteFileW(notes_.c_str()));
    PutNote("back", "usable again");
    EXPECT_TRUE(Ready());
    EXPECT_EQ(OpenWindowCount(), 1);
}

TEST_F(EngineReady, OpensAWindowPerNoteInStoreOrderAndRecoversInterruptedSaves) {
    PutNote("n1", "one");
    PutNote("n2", "two");
    PutNote("n3", "three", "", true);  // in the trash: no window
    // A save of n2 that had to wait for another program left its newer, complete text pending.
    NoteRecord newer;
    newer.id = "n2";
    newer.body = "two, recovered";
    const std::wstring saving = folder_.Child(L".notes-saving");
    ASSERT_TRUE(::CreateDirectoryW(saving.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(saving + L"\\n2.note.pending", SerializeNote(newer)));
    ::Sleep(20);
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    auto bodies = RunOnEngineThreadForAnswer<std::vector<std::string>>(
        [](std::vector<std::string>& out) {
            for (const NoteWindow* note : OpenNoteWindows())
                out.push_back(note->record.id + ":" + note->record.body);
        },
        20000);
    ASSERT_TRUE(bodies.has_value());
    EXPECT_EQ(*bodies, (std::vector<std::string>{"n1:one", "n2:two, recovered"}));
}

TEST_F(EngineReady, FoldersOfNotesJoinTheStoredListOnce) {
    {
        // Home is stored before the engine exists, and this object is gone by the time the engine
        // reads the list.
        FolderList stored(settingsKey_);
        stored.AddFolder("Home");
    }
    PutNote("w1", "x", "Work");
    PutNote("w2", "y", "Home");
    PutNote("w3", "z", "Ideas");
    PutNote("w4", "z", "Work");
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    // Stored names come first, then new ones in note order: Home is there, w1 adds Work, w2 adds
    // nothing, w3 adds Ideas, and w4 repeats Work.
    const std::vector<std::string> expected = {"Home", "Work", "Ideas"};
    EXPECT_EQ(FoldersOnEngine(), expected);
    // A fresh list on the same key sees only what was written to the registry, not what the engine
    // holds in memory.
    FolderList reread(settingsKey_);
    reread.LoadFolders();
    EXPECT_EQ(reread.Folders(), expected) << "saved";
}

TEST_F(EngineReady, ManagerHidesWhenNotesShow) {
    PutNote("visible", "on the desktop");
    ManagerStandIn manager(true);
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    EXPECT_TRUE(manager.Becomes(false));
    EXPECT_EQ(OpenWindowCount(), 1);
}

// The manager's thread may be busy for seconds as the program starts (its browser): the engine is ready
// and answers meanwhile, and the manager hides once its thread takes messages again.
TEST_F(EngineReady, ABusyManagerThreadHoldsNothingBack) {
    PutNote("visible", "on the desktop");
    ManagerStandIn manager(true, true);
    ASSERT_TRUE(EnsureEngineThread());
    EXPECT_TRUE(Ready());
    EXPECT_EQ(OpenWindowCount(), 1);
    EXPECT_TRUE(::IsWindowVisible(EngineManagerWindow())) << "its thread has taken nothing yet";
    manager.Release();
    EXPECT_TRUE(manager.Becomes(false));
}

TEST_F(EngineReady, ManagerHidesWhenOnlyTheTrashHoldsNotes) {
    PutNote("binned", "old", "", true);
    ManagerStandIn manager(true);
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    EXPECT_TRUE(manager.Becomes(false));
    EXPECT_EQ(OpenWindowCount(), 0);
}

TEST_F(EngineReady, ManagerShowsOnAFirstRun) {
    ManagerStandIn manager(false);
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    EXPECT_TRUE(manager.Becomes(true));
    EXPECT_EQ(::GetFileAttributesW((notes_ + L"\\trash").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY))
        << "the folders were made";
}

// No link is published in this case, so initialisation must cope with having no manager window and
// still open the note.
TEST_F(EngineReady, WithoutAManagerWindowNothingIsShownOrHidden) {
    PutNote("alone", "x");
    ASSERT_TRUE(EnsureEngineThread());
    ASSERT_TRUE(Ready());
    EXPECT_EQ(OpenWindowCount(), 1);
}

}  // namespace
}  // namespace dj::test
