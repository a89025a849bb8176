// The tray icon with its menu and the three global hotkeys on a real engine window: registration against
// another window holding a combination, the WM_HOTKEY paths, clipboard notes and a real key press.
#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>
#include <future>
#include <map>
#include <string>
#include <thread>

#include "engine/engine_messages.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/hotkeys.h"
#include "engine/native_engine.h"
#include "engine/new_note.h"
#include "engine/show_notes.h"
#include "engine/tray_icon.h"
#include "notewindow/note_window.h"
#include "platform/clipboard_text.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"
#include "support/hook_fixture.h"

namespace dj::test {
namespace {

using TrayAndHotkeys = HookTest;

// Waits until the engine has handled everything posted to it so far: a task posted now runs after them.
void Drain() {
    ASSERT_TRUE(RunOnEngineThread([] {}, 10000));
}

bool SetClipboardText(const std::wstring& text) {
    if (!::OpenClipboard(nullptr)) return false;
    ::EmptyClipboard();
    bool ok = true;
    if (!text.empty()) {
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        auto* data = static_cast<wchar_t*>(::GlobalLock(memory));
        std::copy(text.begin(), text.end(), data);
        data[text.size()] = 0;
        ::GlobalUnlock(memory);
        ok = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    ::CloseClipboard();
    return ok;
}

std::wstring MenuLabel(HMENU menu, int position, UINT& id, UINT& type) {
    wchar_t label[64] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = label;
    info.cch = 64;
    ::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info);
    id = info.wID;
    type = info.fType;
    return label;
}

TEST_F(TrayAndHotkeys, TrayIconDataAndMenu) {
    UiOk(L"--ui init");
    HWND engine = EngineWindow();
    const NOTIFYICONDATAW data = BuildTrayIconData(engine, nullptr);
    EXPECT_EQ(data.cbSize, 976u);
    EXPECT_EQ(data.hWnd, engine);
    EXPECT_EQ(data.uID, 1u);
    EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(data.uCallbackMessage, WM_APP + 0x111u);
    EXPECT_STREQ(data.szTip, L"Deskjotter / 便笺");
    // Added for real: the shell knows the icon, so a second add fails and a modify succeeds.
    EXPECT_TRUE(TheNativeEngine().trayIconAdded);
    NOTIFYICONDATAW probe = BuildTrayIconData(engine, ::LoadIconW(nullptr, IDI_APPLICATION));
    EXPECT_FALSE(::Shell_NotifyIconW(NIM_ADD, &probe));
    EXPECT_TRUE(::Shell_NotifyIconW(NIM_MODIFY, &probe));
    // A test program has no icon resource 101: the system's icon stands in.
    const TrayIcon icon = LoadTrayIcon();
    EXPECT_NE(icon.icon, nullptr);
    EXPECT_FALSE(icon.fromResource);

    HMENU menu = CreateTrayMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(::GetMenuItemCount(menu), 5);
    const std::pair<UINT, const wchar_t*> expected[] = {
        {1, L"新建便笺(&N)"}, {2, L"打开管理器(&M)"}, {3, L"显示所有便笺(&S)"}, {0, L""}, {4, L"退出(&X)"}};
    for (int i = 0; i < 5; ++i) {
        UINT id = 0, type = 0;
        const std::wstring label = MenuLabel(menu, i, id, type);
        EXPECT_EQ(id, expected[i].first) << i;
        EXPECT_EQ(label, expected[i].second) << i;
        EXPECT_EQ((type & MFT_SEPARATOR) != 0, i == 3) << i;
    }
    ::DestroyMenu(menu);

    // Stopping the engine removes the icon.
    StopEngine();
    EXPECT_FALSE(::Shell_NotifyIconW(NIM_MODIFY, &probe));
}

TEST_F(TrayAndHotkeys, TrayMenuCommands) {
    StartManager(false);
    NoteRecord stored;
    stored.id = "s1";
    stored.body = "stored";
    WriteNoteFile(stored);
    UiOk(L"--ui init");
    ASSERT_EQ(OpenWindowIds(), std::vector<std::string>{"s1"});

    // 1: a new note.
    OnEngine([] { RunTrayMenuCommand(kTrayNewNote); });
    EXPECT_EQ(UiOk(L"--ui state").Get("noteCount").AsInt(), 2);
    EXPECT_EQ(OpenWindowCount(), 2);
    // 2: the manager, with the show event.
    ClearEvents();
    OnEngine([] { RunTrayMenuCommand(kTrayOpenManager); });
    EXPECT_TRUE(ManagerVisible());
    EXPECT_TRUE(::GetWindowLongPtrW(Manager(), GWL_EXSTYLE) & WS_EX_TOPMOST) << "under the topmost notes";
    EXPECT_EQ(CountEvents(kShowEvent), 1);
    // 3: every note on the desktop again.
    OnEngine([&] { ::SendMessageW(NoteWindowHandle("s1"), WM_CLOSE, 0, 0); });
    ASSERT_EQ(OpenWindowCount(), 1);
    OnEngine([] { RunTrayMenuCommand(kTrayShowAllNotes); });
    EXPECT_EQ(OpenWindowCount(), 2);
    EXPECT_NE(NoteWindowHandle("s1"), nullptr);
    // ... and a note left off every monitor comes back into view, where it is saved.
    HWND lost = NoteWindowHandle("s1");
    OnEngine([&] { ::SetWindowPos(lost, nullptr, -5000, -4000, 0, 0, SWP_NOSIZE | SWP_NOZORDER); });
    OnEngine([] { RunTrayMenuCommand(kTrayShowAllNotes); });
    RECT back{};
    ::GetWindowRect(lost, &back);
    const POINT caption{back.left + 20, back.top + 10};
    EXPECT_NE(::MonitorFromPoint(caption, MONITOR_DEFAULTTONULL), nullptr)
        << "still off screen at " << back.left << "," << back.top;
    const Json shown = UiOk(L"--ui get --id s1").Get("note");
    EXPECT_EQ(shown.Get("x").AsInt(), back.left);
    EXPECT_EQ(shown.Get("y").AsInt(), back.top);
    // 4: the host's exit request reaches the manager window; dismissing the menu (0) does nothing.
    OnEngine([] { RunTrayMenuCommand(0); });
    OnEngine([] { RunTrayMenuCommand(kTrayExit); });
    for (int i = 0; i < 200 && ExitRequests() == 0; ++i) ::Sleep(10);
    EXPECT_EQ(ExitRequests(), 1);
    EXPECT_EQ(UiOk(L"--ui state").Get("noteCount").AsInt(), 2);
}

TEST_F(TrayAndHotkeys, TrayDoubleClickRestoresAMinimisedManager) {
    StartManager(true);
    UiOk(L"--ui init");  // first run: the manager shows
    ::ShowWindow(Manager(), SW_MINIMIZE);
    ASSERT_TRUE(::IsIconic(Manager()));
    ClearEvents();
    ::PostMessageW(EngineWindow(), WM_ENGINE_TRAY, kEngineTrayIconId, WM_LBUTTONDBLCLK);
    Drain();
    EXPECT_FALSE(::IsIconic(Manager()));
    EXPECT_TRUE(ManagerVisible());
    EXPECT_EQ(CountEvents(kShowEvent), 1);
    // Other mouse messages do nothing.
    ::PostMessageW(EngineWindow(), WM_ENGINE_TRAY, kEngineTrayIconId, WM_MOUSEMOVE);
    Drain();
    EXPECT_EQ(CountEvents(kShowEvent), 1);
}

TEST_F(TrayAndHotkeys, QuitWithoutManagerDoesNothing) {
    UiOk(L"--ui init");
    OnEngine([] { RunTrayMenuCommand(kTrayExit); });
    EXPECT_EQ(ExitRequests(), 0);
    EXPECT_NE(EngineWindow(), nullptr);
}

// Owns a hidden window on its own thread that holds one hotkey combination, as another program would.
class HotkeyHolder {
  public:
    explicit HotkeyHolder(UINT key) {
        thread_ = std::thread([this, key] {
            window_ = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                        nullptr);
            registered_ = ::RegisterHotKey(window_, 1, MOD_CONTROL | MOD_ALT, key) != FALSE;
            threadId_ = ::GetCurrentThreadId();
            ready_.set_value();
            MSG msg;
            while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
            ::UnregisterHotKey(window_, 1);
            ::DestroyWindow(window_);
        });
        ready_.get_future().wait();
    }
    ~HotkeyHolder() {
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    bool Registered() const { return registered_; }

  private:
    std::thread thread_;
    std::promise<void> ready_;
    HWND window_ = nullptr;
    bool registered_ = false;
    DWORD threadId_ = 0;
};

TEST_F(TrayAndHotkeys, FlagsReflectRealRegistration) {
    HotkeyHolder holder(0x4E);  // Ctrl+Alt+N taken first
    ASSERT_TRUE(holder.Registered());
    const Json state = UiOk(L"--ui init");
    EXPECT_EQ(state.Get("hotkeyNew"), J("false"));
    EXPECT_EQ(state.Get("hotkeyManager"), J("true"));
    EXPECT_EQ(state.Get("hotkeyPaste"), J("true"));
    std::map<int, bool> table;
    OnEngine([&] { table = TheNativeEngine().hotkeys; });
    EXPECT_EQ(table, (std::map<int, bool>{{3330, true}, {3331, true}}));
    // Registering again keeps the ones we own (unregistered and registered anew).
    OnEngine([] { RegisterEngineHotkeys(); });
    EXPECT_EQ(UiOk(L"--ui state").Get("hotkeyManager"), J("true"));
    // The engine's window going unregisters its hotkeys: the combinations are free again.
    StopEngine();
    HotkeyHolder after(0x4D);
    EXPECT_TRUE(after.Registered());
}

TEST_F(TrayAndHotkeys, HotkeyMessagesMakeNotesAndToggleTheManager) {
    StartManager(false);
    NoteRecord stored;
    stored.id = "s1";
    stored.body = "stored";
    WriteNoteFile(stored);
    UiOk(L"--ui init");
    HWND engine = EngineWindow();

    // Ctrl+Alt+N, held down: every repeat makes a note, each where it covers no other.
    ::PostMessageW(engine, WM_HOTKEY, kHotkeyNewNote, MAKELPARAM(MOD_CONTROL | MOD_ALT, 0x4E));
    ::PostMessageW(engine, WM_HOTKEY, kHotkeyNewNote, MAKELPARAM(MOD_CONTROL | MOD_ALT, 0x4E));
    const Json state = UiOk(L"--ui state");
    ASSERT_EQ(state.Get("noteCount").AsInt(), 3);
    std::vector<RECT> boxes;
    for (const Json& note : state.Get("notes").Items()) {
        const auto at = [&](const char* key) { return static_cast<LONG>(note.Get(key).AsInt()); };
        boxes.push_back({at("x"), at("y"), at("x") + at("w"), at("y") + at("h")});
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            RECT both{};
            EXPECT_FALSE(::IntersectRect(&both, &boxes[i], &boxes[j])) << "notes " << i << " and " << j;
        }
    }
    for (const Json& note : state.Get("notes").Items()) {
        if (note.Get("id").AsString() != "s1") {
            EXPECT_EQ(note.Get("body").AsString(), "新便笺");
        }
    }

    // Ctrl+Alt+M twice: shown (with the show event), then hidden (without).
    Drain();  // the new windows' change notices
    ClearEvents();
    // (The new note that had the keyboard saves as the manager takes it: a changed event may come too.)
    ::PostMessageW(engine, WM_HOTKEY, kHotkeyManager, 0);
    Drain();
    EXPECT_TRUE(ManagerVisible());
    EXPECT_EQ(CountEvents(kShowEvent), 1);
    ::PostMessageW(engine, WM_HOTKEY, kHotkeyManager, 0);
    Drain();
    EXPECT_TRUE(ManagerBecomes(false));
    EXPECT_EQ(CountEvents(kShowEvent), 1);

    // Unknown ids are ignored.
    ::PostMessageW(engine, WM_HOTKEY, 4000, 0);
    EXPECT_EQ(UiOk(L"--ui state").Get("noteCount").AsInt(), 3);
}

// Ctrl+Alt+M hides the manager without waiting for the manager's thread (under Wine without a window
// manager that thread spends a second in a hide): the engine answers meanwhile, as the window will be.
TEST_F(TrayAndHotkeys, HidingTheManagerDoesNotWaitForItsThread) {
    StartManager(true);
    UiOk(L"--ui init");
    OnEngine([] { ShowManager(); });
    ASSERT_TRUE(ManagerBecomes(true));
    UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HoldManagerThread(release.Get());
    ::PostMessageW(EngineWindow(), WM_HOTKEY, kHotkeyManager, 0);
    const bool ran = RunOnEngineThread([] {}, 10000);
    EXPECT_TRUE(ran) << "the engine waited for the manager's thread";
    if (ran) {
        EXPECT_EQ(UiOk(L"--ui state").Get("managerVisible"), J("false"));
    }
    EXPECT_TRUE(ManagerVisible()) << "its thread has not got to the hide yet";
    ::SetEvent(release.Get());
    EXPECT_TRUE(ManagerBecomes(false));
    EXPECT_EQ(UiOk(L"--ui state").Get("managerVisible"), J("false"));
    // Shown again, in order after the hide.
    ::PostMessageW(EngineWindow(), WM_HOTKEY, kHotkeyManager, 0);
    Drain();
    EXPECT_TRUE(ManagerBecomes(true));
    EXPECT_EQ(UiOk(L"--ui state").Get("managerVisible"), J("true"));
}

TEST_F(TrayAndHotkeys, ManagerHotkeyWithoutManagerDoesNothing) {
    UiOk(L"--ui init");
    ClearEvents();
    ::PostMessageW(EngineWindow(), WM_HOTKEY, kHotkeyManager, 0);
    Drain();
    EXPECT_TRUE(Events().empty());
}

TEST_F(TrayAndHotkeys, ClipboardNotes) {
    UiOk(L"--ui init");
    HWND engine = EngineWindow();
    ASSERT_TRUE(SetClipboardText(L"第一行 from the clipboard\r\nsecond line"));
    ::PostMessageW(engine, WM_HOTKEY, kHotkeyPaste, 0);
    Json state = UiOk(L"--ui state");
    ASSERT_EQ(state.Get("noteCount").AsInt(), 1);
    const std::string id = state.Get("notes").Items()[0].Get("id").AsString();
    EXPECT_EQ(state.Get("notes").Items()[0].Get("body").AsString(),
              "第一行 from the clipboard\r\nsecond line");
    wchar_t title[64] = {};
    ::GetWindowTextW(NoteWindowHandle(id), title, 64);
    EXPECT_STREQ(title, L"第一行 from the clipboard");

    // An empty clipboard, or one without text, makes nothing.
    ASSERT_TRUE(SetClipboardText(L""));
    ::PostMessageW(engine, WM_HOTKEY, kHotkeyPaste, 0);
    EXPECT_EQ(UiOk(L"--ui state").Get("noteCount").AsInt(), 1);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    HBITMAP picture = ::CreateBitmap(4, 4, 1, 32, nullptr);
    ::SetClipboardData(CF_BITMAP, picture);
    ::CloseClipboard();
    ::PostMessageW(engine, WM_HOTKEY, kHotkeyPaste, 0);
    EXPECT_EQ(UiOk(L"--ui state").Get("noteCount").AsInt(), 1);
    OnEngine([] { EXPECT_EQ(ReadClipboardText(nullptr).value_or(L""), L""); });
}

// Where the keyboard is on the engine thread: the focused window's note and the edit's selection.
struct KeyboardPlace {
    std::string noteId;  // empty: no note's text has the focus
    DWORD selectionStart = 0, selectionEnd = 0, length = 0;
};

KeyboardPlace KeyboardPlaceOnEngine() {
    KeyboardPlace place;
    EXPECT_TRUE(RunOnEngineThread(
        [&place] {
            HWND focus = ::GetFocus();
            for (const NoteWindow* note : OpenNoteWindows()) {
                if (note->edit != focus || !focus) continue;
                place.noteId = note->record.id;
                ::SendMessageW(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&place.selectionStart),
                               reinterpret_cast<LPARAM>(&place.selectionEnd));
                place.length = static_cast<DWORD>(::GetWindowTextLengthW(focus));
            }
        },
        10000));
    return place;
}

// A note the user makes by hotkey, tray or clipboard takes the keyboard: the placeholder selected so that
// typing replaces it, a clipboard text with the caret at its end. Notes made by commands leave the keyboard
// where it is.
TEST_F(TrayAndHotkeys, ANoteTheUserMakesTakesTheKeyboardAndCommandsLeaveIt) {
    UiOk(L"--ui init");
    HWND engine = EngineWindow();
    const auto newest = [&] {
        const Json notes = UiOk(L"--ui list").Get("notes");
        std::string id;
        for (const Json& note : notes.Items())
            if (note.Get("id").AsString() > id) id = note.Get("id").AsString();
        return id;
    };

    ::PostMessageW(engine, WM_HOTKEY, kHotkeyNewNote, MAKELPARAM(MOD_CONTROL | MOD_ALT, 0x4E));
    Drain();
    const std::string byHotkey = newest();
    KeyboardPlace place = KeyboardPlaceOnEngine();
    EXPECT_EQ(place.noteId, byHotkey);
    EXPECT_EQ(place.selectionStart, 0u);
    EXPECT_EQ(place.selectionEnd, 3u) << "the placeholder 新便笺 is selected";

    const std::string byCommand = UiOk(L"--ui create --body \"from a command\"").Get("id").AsString();
    Drain();
    EXPECT_EQ(KeyboardPlaceOnEngine().noteId, byHotkey) << "a command's note took the keyboard";

    OnEngine([] { RunTrayMenuCommand(kTrayNewNote); });
    const std::string byTray = newest();
    EXPECT_NE(byTray, byCommand);
    place = KeyboardPlaceOnEngine();
    EXPECT_EQ(place.noteId, byTray);
    EXPECT_EQ(place.selectionEnd - place.selectionStart, 3u);

    ASSERT_TRUE(SetClipboardText(L"pasted text"));
    ::PostMessageW(engine, WM_HOTKEY, kHotkeyPaste, 0);
    Drain();
    const std::string byClipboard = newest();
    place = KeyboardPlaceOnEngine();
    EXPECT_EQ(place.noteId, byClipboard);
    EXPECT_EQ(place.selectionStart, place.length) << "the caret is at the end of the pasted text";
    EXPECT_EQ(place.selectionEnd, place.length);
}

// Real keys through the X server: Ctrl+Alt+N pressed while another note has the keyboard, then typing at
// once, without a click. The text lands in the new note, replacing its placeholder.
TEST_F(TrayAndHotkeys, ARealKeyPressMakesANoteThatTakesTheTypingThatFollows) {
    NoteRecord stored;
    stored.id = "focus";
    stored.body = "djhotkey" + std::to_string(::GetCurrentProcessId());
    WriteNoteFile(stored);
    const Json before = UiOk(L"--ui init");
    ASSERT_EQ(before.Get("hotkeyNew"), J("true"));
    ASSERT_EQ(before.Get("noteCount").AsInt(), 1);
    // The X server delivers keys to the focused window; the note's window (titled by its text) takes the
    // focus, then Ctrl+Alt+N is pressed on the virtual display and the words are typed.
    const std::wstring script = L"/bin/sh -c \"xdotool search --sync --name '^" + Utf8ToWide(stored.body) +
                                L"$' windowfocus --sync && sleep 0.3 && xdotool key ctrl+alt+n && sleep 1 && "
                                L"xdotool type --delay 40 typed-after-the-hotkey\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::wstring commandLine = script;
    ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &process));
    ::WaitForSingleObject(process.hProcess, 30000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    std::map<std::string, std::string> bodies;
    for (int i = 0; i < 200; ++i) {
        bodies.clear();
        const Json listed = UiOk(L"--ui list");
        for (const Json& note : listed.Get("notes").Items())
            bodies[note.Get("id").AsString()] = note.Get("body").AsString();
        if (bodies.size() == 2 && bodies.count("focus") &&
            std::any_of(bodies.begin(), bodies.end(),
                        [](const auto& entry) { return entry.second == "typed-after-the-hotkey"; }))
            break;
        ::Sleep(50);
    }
    ASSERT_EQ(bodies.size(), 2u) << "Ctrl+Alt+N made no note";
    EXPECT_EQ(bodies["focus"], stored.body) << "the typing went into the note that had the keyboard";
    bodies.erase("focus");
    EXPECT_EQ(bodies.begin()->second, "typed-after-the-hotkey");
}

}  // namespace
}  // namespace dj::test
