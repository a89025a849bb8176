// What the display shows of the host: the ring in the theme and border colours, the splash while the page
// is not ready, and its animation. Captures of the real screen under Xvfb.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "host/splash/splash.h"
#include "host/window/window.h"
#include "host_window_fixture.h"
#include "support/screen_pixels.h"
#include "webview/webview.h"

namespace dj::test {
namespace {

using HostDisplay = HostWindowFixture;
using HostSplashCapture = HostWindowFixture;

void ExpectRing(HWND window, COLORREF color, const char* what) {
    const ScreenCapture capture = CaptureWindowOnScreen(window);
    const int w = capture.width, h = capture.height;
    for (POINT p : {POINT{0, 0}, POINT{5, 5}, POINT{3, h / 2}, POINT{w - 1, h / 2}, POINT{w / 2, 0},
                    POINT{w / 2, h - 6}, POINT{w - 1, h - 1}, POINT{w - 6, 6}})
        EXPECT_EQ(capture.At(p.x, p.y), color) << what << " at " << p.x << "," << p.y;
}

TEST_F(HostDisplay, RingFollowsTheThemeAndTheBorderMessages) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    HWND window = host_->window.mainWindow;
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PumpFor(200);
    ExpectRing(window, 0x181514, "dark theme");  // #141518

    webview::scripted::Page* page = webview::scripted::PageOf(*host_->page.webview);
    webview::Color background;
    page->PostString(L"__theme:light");
    ASSERT_TRUE(PumpUntil([&] { return host_->window.themeColor == 0xF9F5F3; }));
    PumpFor(200);
    ExpectRing(window, 0xF9F5F3, "light theme");  // #F3F5F9
    ASSERT_TRUE(SUCCEEDED(host_->page.controller->GetDefaultBackgroundColor(&background)));
    EXPECT_EQ(background.r, 0xF3);
    EXPECT_EQ(background.g, 0xF5);
    EXPECT_EQ(background.b, 0xF9);
    EXPECT_EQ(background.a, 255);

    page->PostString(L"__border:12ab9F");
    ASSERT_TRUE(PumpUntil([&] { return host_->window.borderOverridden; }));
    PumpFor(200);
    ExpectRing(window, RGB(0x12, 0xAB, 0x9F), "border override");
    // A theme change keeps an overridden border; the web view's background still follows the theme.
    page->PostString(L"__theme:Light");  // capital L: dark
    ASSERT_TRUE(PumpUntil([&] { return host_->window.themeColor == 0x181514; }));
    PumpFor(200);
    ExpectRing(window, RGB(0x12, 0xAB, 0x9F), "border kept over a theme change");
    ASSERT_TRUE(SUCCEEDED(host_->page.controller->GetDefaultBackgroundColor(&background)));
    EXPECT_EQ(background.r, 0x14);
    // Ignored border texts change nothing.
    page->PostString(L"__border:12ab9");
    page->PostString(L"__border:12ab9G");
    PumpFor(200);
    EXPECT_EQ(host_->window.borderColor, RGB(0x12, 0xAB, 0x9F));
    page->PostString(L"__border:reset");
    ASSERT_TRUE(PumpUntil([&] { return !host_->window.borderOverridden; }));
    PumpFor(200);
    ExpectRing(window, 0x181514, "border reset to the theme");
}

TEST_F(HostSplashCapture, SplashShowsWhileThePageIsNotReadyAndOnlyItsBarMoves) {
    config_.revealTimeoutMs = 30000;
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForPage());
    HWND splash = host_->splash.splashWindow;
    ASSERT_TRUE(splash);
    PumpFor(300);
    const ScreenCapture first = CaptureWindowOnScreen(splash);
    PumpFor(100);
    const ScreenCapture second = CaptureWindowOnScreen(splash);
    ASSERT_EQ(first.width, kSplashWidth);
    ASSERT_EQ(first.height, kSplashHeight);
    const int w = first.width, h = first.height;
    for (int x : {0, 100, 439})
        for (int y : {0, 1, 2}) EXPECT_EQ(first.At(x, y), kSplashAccent) << x << "," << y;
    for (POINT p : {POINT{5, 3}, POINT{10, 100}, POINT{430, 190}, POINT{20, h - 26}})
        EXPECT_EQ(first.At(p.x, p.y), kSplashBackground) << p.x << "," << p.y;
    // The title and the status line are drawn: text pixels differ from the background there.
    int titlePixels = 0, statusPixels = 0;
    for (int y = 36; y < 68; ++y)
        for (int x = 96; x < w - 24; ++x) titlePixels += first.At(x, y) != kSplashBackground;
    for (int y = 72; y < 98; ++y)
        for (int x = 96; x < w - 24; ++x) statusPixels += first.At(x, y) != kSplashBackground;
    EXPECT_GT(titlePixels, 50);
    EXPECT_GT(statusPixels, 30);
    // The track, in the track colour or covered by the bar.
    for (int x = 30; x < w - 30; ++x) {
        const COLORREF c = first.At(x, h - 26);
        EXPECT_TRUE(c == kSplashTrack || c == kSplashAccent || c == kSplashHead) << x;
    }
    // Two captures 100 ms apart differ, and only in the bar's rows.
    int changed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (first.At(x, y) == second.At(x, y)) continue;
            ++changed;
            EXPECT_TRUE(y >= h - 28 && y < h - 24 && x >= 30 && x < w - 30) << "changed at " << x << "," << y;
        }
    EXPECT_GT(changed, 0) << "the bar moves";

    webview::scripted::PageOf(*host_->page.webview)->PostString(L"__firstFrame");
    ASSERT_TRUE(PumpUntil([&] { return Revealed(*host_); }));
    EXPECT_FALSE(::IsWindow(splash));
    EXPECT_EQ(host_->splash.splashWindow, nullptr);
}

}  // namespace
}  // namespace dj::test
