// The main window at the display's scale: size, ring, minimum size and splash at 96, 120, 144 and 192 dpi
// (scripts/test-at-scales.sh gives each scale a prefix and a display of its own, and tells it through
// DJ_EXPECT_DPI), and the move to a monitor of another scale, sent as Windows sends WM_DPICHANGED.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "host/window/window.h"
#include "host_window_fixture.h"
#include "support/display_scale.h"
#include "webview/webview.h"

namespace dj::test {
namespace {

class HostWindowScale : public HostWindowFixture {
  protected:
    void SetUp() override {
        HostWindowFixture::SetUp();
        if (const int wanted = ScaleOfTheRun()) {
            ASSERT_EQ(SystemScale().dpi, wanted) << "the prefix's LogPixels";
        }
    }
};

RECT WindowRectOf(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

SIZE MinimumTrackSize(HWND window) {
    MINMAXINFO info{};
    ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return {info.ptMinTrackSize.x, info.ptMinTrackSize.y};
}

// The web view's bounds leave the ring free on every side.
void ExpectRing(ToolHost& host, int ring) {
    RECT client{}, bounds{};
    ::GetClientRect(host.window.mainWindow, &client);
    ASSERT_TRUE(SUCCEEDED(host.page.controller->GetBounds(&bounds)));
    EXPECT_EQ(bounds.left, ring);
    EXPECT_EQ(bounds.top, ring);
    EXPECT_EQ(bounds.right, client.right - ring);
    EXPECT_EQ(bounds.bottom, client.bottom - ring);
    const RECT r = WindowRectOf(host.window.mainWindow);
    const int y = r.top + (r.bottom - r.top) / 2;
    EXPECT_EQ(::SendMessageW(host.window.mainWindow, WM_NCHITTEST, 0, MAKELPARAM(r.left + ring - 1, y)),
              HTLEFT);
    EXPECT_EQ(::SendMessageW(host.window.mainWindow, WM_NCHITTEST, 0, MAKELPARAM(r.left + ring, y)),
              HTCLIENT);
    EXPECT_EQ(::SendMessageW(host.window.mainWindow, WM_NCHITTEST, 0, MAKELPARAM(r.right - ring, y)),
              HTRIGHT);
}

// The program's 820 x 560 units open that size times the scale, centred, with the ring, the minimum size
// and the splash at the scale too.
TEST_F(HostWindowScale, OpensWithSizeRingMinimumAndSplashAtTheScale) {
    const DisplayScale s = SystemScale();
    ASSERT_TRUE(Start());
    HWND window = host_->window.mainWindow;
    ASSERT_TRUE(window);
    const RECT rect = WindowRectOf(window);
    EXPECT_EQ(rect.right - rect.left, s.Px(820));
    EXPECT_EQ(rect.bottom - rect.top, s.Px(560));
    EXPECT_EQ(rect.left, (::GetSystemMetrics(SM_CXSCREEN) - s.Px(820)) / 2);
    EXPECT_EQ(rect.top, (::GetSystemMetrics(SM_CYSCREEN) - s.Px(560)) / 2);
    const SIZE minimum = MinimumTrackSize(window);
    EXPECT_EQ(minimum.cx, s.Px(720));
    EXPECT_EQ(minimum.cy, s.Px(520));

    ASSERT_TRUE(WaitForPage());
    ASSERT_TRUE(host_->splash.splashWindow);
    const RECT splash = WindowRectOf(host_->splash.splashWindow);
    EXPECT_EQ(splash.right - splash.left, s.Px(440));
    EXPECT_EQ(splash.bottom - splash.top, s.Px(196));
    EXPECT_EQ(splash.left, rect.left + ((rect.right - rect.left) - s.Px(440)) / 2);
    EXPECT_EQ(splash.top, rect.top + ((rect.bottom - rect.top) - s.Px(196)) / 2);

    ASSERT_TRUE(RevealByFirstFrame());
    ExpectRing(*host_, s.Px(6));
    RECT bounds{};
    host_->page.controller->GetBounds(&bounds);

    // A resize far below the minimum stops there.
    ::SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpFor(50);
    const RECT smallest = WindowRectOf(window);
    EXPECT_EQ(smallest.right - smallest.left, s.Px(720));
    EXPECT_EQ(smallest.bottom - smallest.top, s.Px(520));

    std::printf(
        "scale-table: dpi %d manager %ldx%ld (expected %dx%d) ring %ld (expected %d) smallest %ldx%ld "
        "(expected %dx%d) splash %ldx%ld (expected %dx%d)\n",
        s.dpi, rect.right - rect.left, rect.bottom - rect.top, s.Px(820), s.Px(560), bounds.left, s.Px(6),
        smallest.right - smallest.left, smallest.bottom - smallest.top, s.Px(720), s.Px(520),
        splash.right - splash.left, splash.bottom - splash.top, s.Px(440), s.Px(196));
}

// Moved onto a monitor of another scale: the system's rectangle, the new ring and minimum size; the zoom
// the user chose stays what "ZoomPermille" holds.
TEST_F(HostWindowScale, TakesAnotherScaleFromWmDpiChanged) {
    const DisplayScale from = SystemScale();
    const DisplayScale to{from.dpi == 120 ? 144 : 120};
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    HWND window = host_->window.mainWindow;
    ASSERT_TRUE(SUCCEEDED(host_->page.controller->SetZoomFactor(1.25)));
    PumpFor(50);

    const RECT now = WindowRectOf(window);
    RECT suggested{now.left + 10, now.top + 20,
                   now.left + 10 + ::MulDiv(now.right - now.left, to.dpi, from.dpi),
                   now.top + 20 + ::MulDiv(now.bottom - now.top, to.dpi, from.dpi)};
    ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(to.dpi, to.dpi), reinterpret_cast<LPARAM>(&suggested));
    PumpFor(50);
    const RECT taken = WindowRectOf(window);
    EXPECT_TRUE(::EqualRect(&taken, &suggested))
        << taken.left << "," << taken.top << "," << taken.right << "," << taken.bottom;
    ExpectRing(*host_, to.Px(6));
    const SIZE minimum = MinimumTrackSize(window);
    EXPECT_EQ(minimum.cx, to.Px(720));
    EXPECT_EQ(minimum.cy, to.Px(520));

    double zoom = 0;
    ASSERT_TRUE(SUCCEEDED(host_->page.controller->GetZoomFactor(&zoom)));
    EXPECT_DOUBLE_EQ(zoom, 1.25);
    EXPECT_EQ(Setting(L"ZoomPermille").value_or(0), 1250u);
}

}  // namespace
}  // namespace dj::test
