// The window's place and zoom against the real registry: what a start makes of stored values, and what
// moving, maximising and closing store.
#include <windows.h>

#include <gtest/gtest.h>

#include "host/window/window.h"
#include "host_window_fixture.h"
#include "webview/webview.h"

namespace dj::test {
namespace {

using HostPlacementStore = HostWindowFixture;

// The primary monitor is the one that holds the point (0, 0). Its work area leaves out the task
// bar, so it can be smaller than the screen size from GetSystemMetrics.
RECT WorkArea() {
    MONITORINFO info{};
    // The system checks this size field, and the call fails if it is not set first.
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

// A place with width and height, not right and bottom edges, since the registry stores the window
// that way too.
struct Expected {
    int left, top, width, height;
    bool maximized;
};

// The expected places are computed from the monitor the test runs on, so the table holds for
// different screen sizes. The stored coordinates are small enough to keep the window in view.
TEST_F(HostPlacementStore, StoredValuesTable) {
    const RECT work = WorkArea();
    const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    auto centredInWork = [&](int w, int h) {
        return Expected{work.left + (workWidth - w) / 2, work.top + (workHeight - h) / 2, w, h, false};
    };
    // With nothing stored the rectangle is not fitted to the work area, so the whole screen
    // counts. On a 1920 x 1080 screen with a 1040 high work area the default's top is (1080 - 560)
    // / 2 = 260, where the work area would give 240.
    auto centredOnScreen = [&](int w, int h) {
        return Expected{(screenWidth - w) / 2, (screenHeight - h) / 2, w, h, false};
    };
    struct Case {
        const char* name;
        // Registry values are unsigned DWORDs: the coordinate -6000 goes in as 4294961296, the
        // same 32 bits.
        std::vector<SettingValue> values;
        Expected expected;
    } cases[] = {
        {"no values", {}, centredOnScreen(820, 560)},
        {"all stored",
         {{L"WinX", 40}, {L"WinY", 30}, {L"WinW", 900}, {L"WinH", 600}, {L"WinMax", 0}},
         {40, 30, 900, 600, false}},
        {"SaveWinPos 0: stored size, centred",
         {{L"WinX", 40}, {L"WinY", 30}, {L"WinW", 900}, {L"WinH", 600}, {L"SaveWinPos", 0}},
         centredInWork(900, 600)},
        {"SaveWinSize 0: default size at the stored place",
         {{L"WinX", 40}, {L"WinY", 30}, {L"WinW", 900}, {L"WinH", 600}, {L"WinMax", 1}, {L"SaveWinSize", 0}},
         {40, 30, 820, 560, false}},
        {"size below the minimum",
         {{L"WinX", 40}, {L"WinY", 30}, {L"WinW", 600}, {L"WinH", 400}},
         centredInWork(820, 560)},
        {"size above the work area",
         {{L"WinX", 0},
          {L"WinY", 0},
          {L"WinW", static_cast<DWORD>(workWidth + 500)},
          {L"WinH", static_cast<DWORD>(workHeight + 300)}},
         centredInWork(workWidth, workHeight)},
        {"WinW 0: stored size missing, WinMax without effect",
         {{L"WinX", 40}, {L"WinY", 30}, {L"WinW", 0}, {L"WinH", 600}, {L"WinMax", 1}},
         {40, 30, 820, 560, false}},
        {"off every monitor",
         {{L"WinX", static_cast<DWORD>(-6000)}, {L"WinY", 9000}, {L"WinW", 900}, {L"WinH", 600}},
         centredInWork(900, 600)},
        {"maximised",
         {{L"WinX", 40}, {L"WinY", 30}, {L"WinW", 900}, {L"WinH", 600}, {L"WinMax", 1}},
         {40, 30, 900, 600, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once before the body and runs TearDown once more after it,
        // so both must bear being called twice in a row.
        SetUp();  // a fresh settings key and host for each case
        // The values have to be in the registry before Start, which builds the window from them.
        for (const SettingValue& value : c.values) WriteSettings({value});
        ASSERT_TRUE(Start());
        // The maximised state applies at the reveal; the rectangle is there from the creation on (and a
        // window never shown closes without Wine's wait for the unmap).
        if (c.expected.maximized) {
            ASSERT_TRUE(RevealByFirstFrame());
        }
        HWND window = host_->window.mainWindow;
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        ASSERT_TRUE(::GetWindowPlacement(window, &placement));
        // This is the restored rectangle even while the window is maximised, so the maximised row
        // can check its stored place and size as well.
        const RECT& normal = placement.rcNormalPosition;
        EXPECT_EQ(normal.left, c.expected.left);
        EXPECT_EQ(normal.top, c.expected.top);
        EXPECT_EQ(normal.right - normal.left, c.expected.width);
        EXPECT_EQ(normal.bottom - normal.top, c.expected.height);
        EXPECT_EQ(::IsZoomed(window) != FALSE, c.expected.maximized);
        TearDown();
    }
}

TEST_F(HostPlacementStore, MovesAndTheFinalCloseStoreTheNormalRectangle) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    HWND window = host_->window.mainWindow;
    ::SetWindowPos(window, nullptr, 70, 80, 900, 610, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);  // the end of a move or resize saves
    // SendMessageW returns only after the window has handled the message, so the values can be
    // read at once without pumping.
    EXPECT_EQ(Setting(L"WinX").value_or(0), 70u);
    EXPECT_EQ(Setting(L"WinY").value_or(0), 80u);
    EXPECT_EQ(Setting(L"WinW").value_or(0), 900u);
    EXPECT_EQ(Setting(L"WinH").value_or(0), 610u);
    // The fallback 7 is neither 0 nor 1, so a missing value fails here and is not taken for "not
    // maximised".
    EXPECT_EQ(Setting(L"WinMax").value_or(7), 0u);

    // Maximised at the exit: the restored rectangle and WinMax 1.
    ::ShowWindow(window, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(ExitAndWait());
    // Saving the window's current rectangle at this point would store the maximised one; 70 and
    // 900 show that the restored one was used.
    EXPECT_EQ(Setting(L"WinX").value_or(0), 70u);
    EXPECT_EQ(Setting(L"WinW").value_or(0), 900u);
    EXPECT_EQ(Setting(L"WinMax").value_or(7), 1u);
}

// Switching off the size also keeps WinMax from being written, as the two belong together, while
// the position is still saved.
TEST_F(HostPlacementStore, SwitchedOffValuesAreNotWritten) {
    WriteSettings({{L"SaveWinSize", 0}});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    ::SetWindowPos(host_->window.mainWindow, nullptr, 70, 80, 900, 610, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(host_->window.mainWindow, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(Setting(L"WinX").value_or(0), 70u);
    // An absent value reads as nullopt. The fixture's settings key starts fresh, so a value found
    // here could only have been written during this run.
    EXPECT_FALSE(Setting(L"WinW"));
    EXPECT_FALSE(Setting(L"WinMax"));
}

TEST_F(HostPlacementStore, ZoomIsRestoredClampedAndSavedOnEveryChange) {
    struct Case {
        DWORD stored;
        // The stored permille is clamped to 250 to 5000 and divided by 1000: 100 becomes 250 and
        // so 0.25, 9000 becomes 5000 and so 5.0.
        double zoom;
    } cases[] = {{1500, 1.5}, {100, 0.25}, {9000, 5.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SetUp();
        WriteSettings({{L"ZoomPermille", c.stored}});
        ASSERT_TRUE(Start());
        // The controller used below belongs to the page, so the page has to be up before it is
        // touched.
        ASSERT_TRUE(WaitForPage());
        double zoom = 0;
        ASSERT_TRUE(SUCCEEDED(host_->page.controller->GetZoomFactor(&zoom)));
        EXPECT_DOUBLE_EQ(zoom, c.zoom);
        TearDown();
    }
    // The loop's last TearDown ended the host, so the saving part needs a new one; gtest's own
    // TearDown ends it.
    SetUp();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForPage());
    host_->page.controller->SetZoomFactor(1.2345);
    // The save follows from the web view's change notice, which arrives through the message loop,
    // hence the pumping. 1.2345 * 1000 = 1234.5 rounds to 1235.
    ASSERT_TRUE(PumpUntil([&] { return Setting(L"ZoomPermille").value_or(0) == 1235u; }));
}

}  // namespace
}  // namespace dj::test
