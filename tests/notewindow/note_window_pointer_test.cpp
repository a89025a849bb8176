// What the note does with the real mouse pointer: drags and grip resizes follow GetCursorPos, the cursor
// shape follows the zone under the pointer, and the caption menu tracks for real. These tests move the
// one pointer of the display, so they hold its resource lock.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "note_window_fixture.h"
#include "notewindow/monitor_work_areas.h"
#include "support/message_pump.h"

namespace dj::test {
namespace {

using NoteWindowPointer = NoteWindowTest;

LPARAM At(int x, int y) {
    return MAKELPARAM(x, y);
}

RECT RectOf(HWND window) {
    RECT r;
    ::GetWindowRect(window, &r);
    return r;
}

void MoveTo(HWND window, int x, int y) {
    ASSERT_TRUE(::SetCursorPos(x, y));
    POINT p{};
    ::GetCursorPos(&p);
    ASSERT_EQ(p.x, x);
    ASSERT_EQ(p.y, y);
    ::SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, 0);
}

TEST_F(NoteWindowPointer, DragMovesAndKeepsTheSize) {
    NoteWindow* note = Open(Sample("drag"));
    ASSERT_NE(note, nullptr);
    HWND window = note->window;
    ASSERT_TRUE(::SetCursorPos(150, 130));
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(50, 10));
    EXPECT_TRUE(note->dragging);
    MoveTo(window, 250, 190);
    MoveTo(window, 210, 160);
    EXPECT_FALSE(InNotes("drag")) << "no save while the button is down";
    ::SendMessageW(window, WM_LBUTTONUP, 0, At(50, 10));
    EXPECT_FALSE(note->dragging);
    const RECT r = RectOf(window);
    EXPECT_EQ(r.left, 100 + 60);
    EXPECT_EQ(r.top, 120 + 30);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);
    const NoteRecord saved = Stored("drag");
    EXPECT_EQ(saved.x, 160);
    EXPECT_EQ(saved.y, 150);
    EXPECT_EQ(saved.w, 300);
    EXPECT_EQ(saved.h, 200);
}

// Dragged within ten pixels of another note's edge, or of the work area's, the note snaps to it and is
// saved there; farther away it follows the mouse exactly.
TEST_F(NoteWindowPointer, DragSnapsToAnotherNoteAndToTheWorkArea) {
    NoteRecord fixed = Sample("fixed");
    fixed.x = 500;
    fixed.y = 120;
    ASSERT_NE(Open(fixed), nullptr);
    NoteWindow* note = Open(Sample("moving"));  // 300 x 200 at (100, 120)
    ASSERT_NE(note, nullptr);
    HWND window = note->window;
    const std::vector<NoteRect> areas = MonitorWorkAreas();
    ASSERT_FALSE(areas.empty());
    const NoteRect area = areas.front();
    struct Step {
        const char* what;
        int dx, dy;  // the mouse's move from the press
        int left, top;
    } steps[] = {
        {"free", 40, 50, 140, 170},
        {"beside the fixed note, tops in line", 96, 4, 200, 120},  // right edge 396 -> 500 - 300 = 200
        {"to the work area's left and top", area.left - 100 + 6, area.top - 120 + 7, area.left, area.top},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(::SetCursorPos(150, 130));
        const RECT before = RectOf(window);
        ::SetWindowPos(window, nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(50, 10));
        MoveTo(window, 150 + step.dx, 130 + step.dy);
        ::SendMessageW(window, WM_LBUTTONUP, 0, At(50, 10));
        const RECT r = RectOf(window);
        EXPECT_EQ(r.left, step.left);
        EXPECT_EQ(r.top, step.top);
        EXPECT_EQ(r.right - r.left, before.right - before.left);
        EXPECT_EQ(Stored("moving").x, step.left);
        EXPECT_EQ(Stored("moving").y, step.top);
    }
}

// The press is handled late when the engine thread was held up (under Wine a hide of the manager holds it
// for a second or two): the cursor has gone on meanwhile, and the drag is still measured from where the
// button went down, so the note ends where the mouse went.
TEST_F(NoteWindowPointer, ADragIsMeasuredFromWhereTheButtonWentDown) {
    NoteWindow* note = Open(Sample("late"));  // at (100, 120)
    ASSERT_NE(note, nullptr);
    HWND window = note->window;
    ASSERT_TRUE(::SetCursorPos(400, 300));  // already there when the press at (150, 130) is handled
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(50, 10));
    MoveTo(window, 250, 190);
    ::SendMessageW(window, WM_LBUTTONUP, 0, At(50, 10));
    const RECT r = RectOf(window);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 180);
}

TEST_F(NoteWindowPointer, GripResizeStopsAt200By120) {
    NoteWindow* note = Open(Sample("grip"));
    ASSERT_NE(note, nullptr);
    HWND window = note->window;
    ASSERT_TRUE(::SetCursorPos(395, 315));
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(295, 195));
    EXPECT_TRUE(note->resizing);
    MoveTo(window, 445, 345);
    EXPECT_EQ(RectOf(window).right - RectOf(window).left, 350);
    EXPECT_EQ(RectOf(window).bottom - RectOf(window).top, 230);
    MoveTo(window, 0, 0);  // far up and left
    ::SendMessageW(window, WM_LBUTTONUP, 0, 0);
    const RECT r = RectOf(window);
    EXPECT_EQ(r.left, 100) << "a resize never moves the note";
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 120);
    EXPECT_EQ(Stored("grip").w, 200);
    EXPECT_EQ(Stored("grip").h, 120);
    RECT edit;
    ::GetWindowRect(note->edit, &edit);
    EXPECT_EQ(edit.right - edit.left, 200 - 16) << "the edit follows the size";
}

// Runs a Linux command line (xdotool, talking to the X server of the display) while this thread dispatches
// its windows' messages, as the X events it causes arrive here; true when it ended within the time. Wine
// starts a Linux program through a helper whose process handle does not tell when the program ended, so
// the command line leaves a file behind as it ends.
bool RunOnTheDisplay(const std::string& command) {
    static int runs = 0;
    const std::string done =
        "/tmp/dj-display-run-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++runs);
    const std::string full = command + "; touch " + done;
    std::wstring line = L"/bin/sh -c \"" + std::wstring(full.begin(), full.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    std::wstring seen = L"Z:" + std::wstring(done.begin(), done.end());
    for (wchar_t& c : seen) {
        if (c == L'/') c = L'\\';
    }
    const bool ended = PumpMessagesUntil(
        [&seen] { return ::GetFileAttributesW(seen.c_str()) != INVALID_FILE_ATTRIBUTES; }, 30000);
    PumpMessagesFor(300);  // the last motion and the release, still on their way through Wine
    ::DeleteFileW(seen.c_str());
    return ended;
}

// The real button and pointer of the X server, on a note that was shown without ever being activated:
// every step of the mouse moves or sizes the note, from the very first press on. Pressed on the caption the
// note follows the pointer; pressed on the grip it grows with it, the pointer running ahead of its edge.
TEST_F(NoteWindowPointer, TheFirstRealPressOfANeverActivatedNoteFollowsEveryStep) {
    struct Case {
        const char* what;
        const char* id;
        int pressX, pressY;   // client point of the press; the note is 300 x 200 at (100, 120)
        bool clickTextFirst;  // activated by a click into its text before the press
        RECT expected;        // window rectangle after 8 steps of (+10, +6)
    } cases[] = {
        {"caption drag", "realdrag", 60, 10, false, {180, 168, 480, 368}},
        {"grip resize", "realgrip", 294, 194, false, {100, 120, 480, 368}},
        {"caption drag after a click into the text", "clickeddrag", 60, 10, true, {180, 168, 480, 368}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoteWindow* note = Open(Sample(c.id));
        ASSERT_NE(note, nullptr);
        ASSERT_NE(::GetActiveWindow(), note->window);
        const int x = 100 + c.pressX;
        const int y = 120 + c.pressY;
        if (c.clickTextFirst) {
            ASSERT_TRUE(RunOnTheDisplay("xdotool mousemove 250 250 click 1"));
            PumpMessagesFor(300);
            EXPECT_EQ(::GetForegroundWindow(), note->window) << "the click activated the note";
            EXPECT_EQ(::GetFocus(), note->edit);
        }
        std::string script = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                             " sleep 0.2 mousedown 1 sleep 0.2";
        for (int step = 1; step <= 8; ++step)
            script += " mousemove " + std::to_string(x + 10 * step) + " " + std::to_string(y + 6 * step) +
                      " sleep 0.1";
        script += " mouseup 1";
        ASSERT_TRUE(RunOnTheDisplay(script));
        RECT r{};
        ::GetWindowRect(note->window, &r);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_FALSE(note->dragging || note->resizing) << "the release ended the press";
        EXPECT_EQ(::GetForegroundWindow(), note->window) << "and activated the note";
        ::DestroyWindow(note->window);
    }
}

TEST_F(NoteWindowPointer, NoGripWhileRolledUp) {
    NoteRecord r = Sample("stripgrip");
    r.rollup = true;
    NoteWindow* note = Open(r);
    ASSERT_NE(note, nullptr);
    HWND window = note->window;
    ASSERT_TRUE(::SetCursorPos(390, 140));
    // The strip's lower right corner is the close button, not a grip.
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(290, 20));
    EXPECT_FALSE(note->resizing);
    PumpMessages();
    EXPECT_FALSE(::IsWindow(window)) << "closed";
}

TEST_F(NoteWindowPointer, PressEndsWhenTheCaptureIsTakenAway) {
    NoteWindow* note = Open(Sample("lost"));
    NoteWindow* other = Open(Sample("thief"));
    ASSERT_TRUE(note && other);
    ASSERT_TRUE(::SetCursorPos(150, 130));
    ::SendMessageW(note->window, WM_LBUTTONDOWN, MK_LBUTTON, At(50, 10));
    ASSERT_TRUE(note->dragging);
    ::SetCapture(other->window);
    EXPECT_FALSE(note->dragging) << "the note no longer follows the pointer";
    EXPECT_TRUE(InNotes("lost")) << "and it saved where it was";
    ::ReleaseCapture();
}

TEST_F(NoteWindowPointer, CursorShapeFollowsTheZone) {
    NoteWindow* note = Open(Sample("cursor"));
    ASSERT_NE(note, nullptr);
    struct Case {
        int x, y;  // client point
        LPCWSTR shape;
    } cases[] = {
        {295, 195, IDC_SIZENWSE}, {290, 10, IDC_HAND}, {255, 10, IDC_HAND},
        {40, 10, IDC_ARROW},      {4, 100, IDC_ARROW},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(::SetCursorPos(100 + c.x, 120 + c.y));
        const LRESULT handled =
            ::SendMessageW(note->window, WM_SETCURSOR, reinterpret_cast<WPARAM>(note->window),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(handled, TRUE);
        EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, c.shape)) << c.x << "," << c.y;
    }
}

// A right click in the caption shows the caption menu for real (a popup menu tracked by this thread);
// dismissed, it runs nothing. Choosing items is covered command by command above: under parallel tests
// keyboard navigation of a real menu proved unreliable under Wine.
TEST_F(NoteWindowPointer, CaptionRightClickTracksTheMenuAndDismissingRunsNothing) {
    NoteWindow* note = Open(Sample("tracked"));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(::SetCursorPos(140, 130));
    HWND window = note->window;
    const DWORD thread = ::GetCurrentThreadId();
    auto menuShown = [thread] {
        bool shown = false;
        ::EnumThreadWindows(
            thread,
            [](HWND w, LPARAM found) {
                wchar_t name[16] = {};
                ::GetClassNameW(w, name, 16);
                if (wcscmp(name, L"#32768") == 0 && ::IsWindowVisible(w))
                    *reinterpret_cast<bool*>(found) = true;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&shown));
        return shown;
    };
    std::atomic<bool> sawMenu{false};
    std::thread dismisser([&] {
        // The first popup of a process can take seconds to appear on a crowded display.
        for (int i = 0; i < 3000 && !sawMenu; ++i) {
            sawMenu = menuShown();
            if (!sawMenu) ::Sleep(10);
        }
        // Escape until it is gone, so that the test can never hang on the menu.
        for (int i = 0; i < 100 && menuShown(); ++i) {
            ::PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
            ::Sleep(200);
        }
    });
    ::SendMessageW(window, WM_RBUTTONUP, 0, At(40, 10));
    dismisser.join();
    EXPECT_TRUE(sawMenu);
    EXPECT_FALSE(menuShown());
    EXPECT_TRUE(note->record.top);
    EXPECT_EQ(note->record.color, NoteRecord{}.color);
    EXPECT_FALSE(InNotes("tracked")) << "nothing was chosen, nothing saved";
}

}  // namespace
}  // namespace dj::test
