// What the child window shows: a capture of the display at known places of the test page, the next frame
// after a change in the page, bounds, zoom (sharp, at device pixels) and the default background colour.
#include <gtest/gtest.h>

#include "browser_fixture.h"
#include "support/screen_pixels.h"
#include "support/test_paths.h"

namespace dj::webview::test {
namespace {

constexpr COLORREF kPageBlue = RGB(0x20, 0x40, 0x60);
constexpr COLORREF kRed = RGB(0xFF, 0x00, 0x00);
constexpr COLORREF kGreen = RGB(0x00, 0xC0, 0x00);

class WebViewBrowserRendering : public BrowserFixture {
  protected:
    WebViewBrowserRendering() {
        showHost_ = true;
        hostAt_ = POINT{760, 600};  // away from where other suites put their windows
    }
    // Waits until the captured pixel of the child window has the colour.
    bool PixelBecomes(int x, int y, COLORREF color, DWORD timeoutMs = 10000) {
        return PumpUntil(
            [&] { return dj::test::ScreenPixelOfClient(controller_->ChildWindow(), x, y) == color; },
            timeoutMs);
    }
};

TEST_F(WebViewBrowserRendering, CaptureShowsThePageAndItsNextFrame) {
    ASSERT_EQ(controller_->SetBounds(RECT{6, 6, kWidth - 6, kHeight - 6}), S_OK);
    LoadTestPage();
    const HWND child = controller_->ChildWindow();
    ASSERT_TRUE(PixelBecomes(50, 40, kRed)) << std::hex << dj::test::ScreenPixelOfClient(child, 50, 40);
    EXPECT_EQ(dj::test::ScreenPixelOfClient(child, 200, 40), kGreen);
    EXPECT_EQ(dj::test::ScreenPixelOfClient(child, 10, 100), kPageBlue);
    EXPECT_EQ(dj::test::ScreenPixelOfClient(child, 370, 100), kPageBlue);
    // The 6-pixel margin around the child is the host window's own (black) background.
    EXPECT_EQ(dj::test::ScreenPixelOfClient(host_->Handle(), 2, 2), RGB(0, 0, 0));

    EXPECT_EQ(EvalInPage(L"document.getElementById('red').style.background = '#0000ff', 'changed'"),
              L"changed");
    EXPECT_TRUE(PixelBecomes(50, 40, RGB(0, 0, 0xFF)))
        << std::hex << dj::test::ScreenPixelOfClient(child, 50, 40);
    EXPECT_EQ(dj::test::ScreenPixelOfClient(child, 200, 40), kGreen);
}

TEST_F(WebViewBrowserRendering, BoundsAndZoomSetTheViewportAndSharpFrames) {
    ASSERT_EQ(controller_->SetBounds(RECT{10, 10, 310, 210}), S_OK);
    LoadTestPage();
    EXPECT_EQ(EvalInPage(L"innerWidth + 'x' + innerHeight + '@' + devicePixelRatio"), L"300x200@1");
    ASSERT_TRUE(PixelBecomes(150, 40, kGreen));

    ASSERT_EQ(controller_->SetZoomFactor(2.0), S_OK);
    EXPECT_EQ(EvalInPage(L"innerWidth + 'x' + innerHeight + '@' + devicePixelRatio"), L"150x100@2");
    // At zoom 2 the red box (CSS 20..120 x 20..80) covers 40..240 x 40..160 of the window; the green one
    // starts at 300, outside it. The frame has device pixels: a one-pixel stripe stays exact.
    EXPECT_TRUE(PixelBecomes(230, 150, kRed))
        << std::hex << dj::test::ScreenPixelOfClient(controller_->ChildWindow(), 230, 150);
    EXPECT_EQ(dj::test::ScreenPixelOfClient(controller_->ChildWindow(), 239, 100), kRed);
    EXPECT_EQ(dj::test::ScreenPixelOfClient(controller_->ChildWindow(), 241, 100), kPageBlue);
    double zoom = 0;
    controller_->GetZoomFactor(&zoom);
    EXPECT_DOUBLE_EQ(zoom, 2.0);
}

TEST_F(WebViewBrowserRendering, DefaultBackgroundShowsWhereThePageHasNone) {
    ASSERT_EQ(controller_->SetDefaultBackgroundColor(Color{255, 0x14, 0x15, 0x18}), S_OK);
    // Before any frame the child window paints the colour itself.
    EXPECT_TRUE(PixelBecomes(20, 20, RGB(0x14, 0x15, 0x18)));
    ASSERT_EQ(webview_->NavigateToString(L"<html><body><div style='margin:40px;width:50px;height:50px;"
                                         L"background:#ff0000'></div></body></html>"),
              S_OK);
    ASSERT_TRUE(PixelBecomes(60, 60, kRed));
    // The new document's first frames may still be the browser's white: the colour comes with the ones after.
    EXPECT_TRUE(PixelBecomes(200, 200, RGB(0x14, 0x15, 0x18)))
        << std::hex << dj::test::ScreenPixelOfClient(controller_->ChildWindow(), 200, 200);
    ASSERT_EQ(controller_->SetDefaultBackgroundColor(Color{255, 0xF3, 0xF5, 0xF9}), S_OK);
    EXPECT_TRUE(PixelBecomes(200, 200, RGB(0xF3, 0xF5, 0xF9)));
}

TEST_F(WebViewBrowserRendering, HiddenControllerHidesItsWindow) {
    LoadTestPage();
    const HWND child = controller_->ChildWindow();
    ASSERT_EQ(controller_->SetIsVisible(false), S_OK);
    EXPECT_FALSE(::IsWindowVisible(child));
    ASSERT_EQ(controller_->SetIsVisible(true), S_OK);
    EXPECT_TRUE(::IsWindowVisible(child));
    EXPECT_TRUE(PixelBecomes(50, 40, kRed));
}

// A browser whose screencast stops, as headless Chromium's was seen to under load: a few frames of a new
// page, each one acknowledged, then none while the page goes on changing. The relay program stands in for
// that browser (it drops every frame after its first two); the view must still show the page, a change
// asked of it, and a change the page makes later by itself.
class WebViewStalledScreencast : public WebViewBrowserRendering {
  protected:
    WebViewStalledScreencast() { shareBrowser_ = false; }
    void SetUp() override {
        wchar_t before[MAX_PATH] = {};
        if (::GetEnvironmentVariableW(L"DESKJOTTER_BROWSER", before, MAX_PATH) > 0) browserBefore_ = before;
        const std::wstring relay = dj::test::BinaryPath(L"tests/webview/webview_browser_relay.exe");
        ::SetEnvironmentVariableW(L"DESKJOTTER_BROWSER", relay.c_str());
        ::SetEnvironmentVariableW(L"DJ_RELAY_BEHAVIOUR", L"frames-stop");
        WebViewBrowserRendering::SetUp();
    }
    void TearDown() override {
        WebViewBrowserRendering::TearDown();
        ::SetEnvironmentVariableW(L"DJ_RELAY_BEHAVIOUR", nullptr);
        ::SetEnvironmentVariableW(L"DESKJOTTER_BROWSER",
                                  browserBefore_.empty() ? nullptr : browserBefore_.c_str());
    }
    std::wstring browserBefore_;
};

TEST_F(WebViewStalledScreencast, ThePageAndEveryLaterChangeStillShow) {
    LoadTestPage();
    const HWND child = controller_->ChildWindow();
    ASSERT_TRUE(PixelBecomes(50, 40, kRed)) << std::hex << dj::test::ScreenPixelOfClient(child, 50, 40);
    EXPECT_EQ(dj::test::ScreenPixelOfClient(child, 200, 40), kGreen);

    EXPECT_EQ(EvalInPage(L"document.getElementById('red').style.background = '#0000ff', 'changed'"),
              L"changed");
    EXPECT_TRUE(PixelBecomes(50, 40, RGB(0, 0, 0xFF)))
        << std::hex << dj::test::ScreenPixelOfClient(child, 50, 40);

    // Nothing is asked of the page after this: its timer alone changes it.
    EXPECT_EQ(
        EvalInPage(L"setTimeout(() => { document.getElementById('green').style.background = '#ffff00'; }, "
                   L"700), 'timer'"),
        L"timer");
    EXPECT_TRUE(PixelBecomes(200, 40, RGB(0xFF, 0xFF, 0x00)))
        << std::hex << dj::test::ScreenPixelOfClient(child, 200, 40);
}

}  // namespace
}  // namespace dj::webview::test
