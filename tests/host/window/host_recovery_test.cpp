// The page's recovery in a real host window on the scripted web view: a browser that ends is replaced and
// the page loaded again, a renderer that ends gets the page again, and a restart that fails, or a browser
// that keeps ending, leaves the window with a notice that a click retries; the window never goes.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host_window_fixture.h"
#include "webview/webview.h"

namespace dj::test {
namespace {

using webview::ProcessFailedKind;

class BackendVariable {
  public:
    explicit BackendVariable(const wchar_t* value) {
        ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", value);
    }
    ~BackendVariable() { ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", L"scripted"); }
};

size_t CountPosted(webview::scripted::Page& page, const std::wstring& text) {
    size_t count = 0;
    for (const auto& message : page.PostedMessages())
        if (message.text == text) ++count;
    return count;
}

// Pixels of the window's own painting (WM_PRINTCLIENT) in its middle band that differ from its background:
// text of a notice; 0 when the window paints only its colour.
int NoticePixels(HWND window, COLORREF background) {
    RECT client{};
    ::GetClientRect(window, &client);
    const HDC screen = ::GetDC(nullptr);
    const HDC dc = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
    ::ReleaseDC(nullptr, screen);
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    int differing = 0;
    for (int y = client.bottom / 3; y < client.bottom * 2 / 3; y += 2)
        for (int x = 40; x < client.right - 40; x += 2)
            if (::GetPixel(dc, x, y) != background) ++differing;
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return differing;
}

class PageRecovery : public HostWindowFixture {
  protected:
    // Waits until the host has a web view other than the one given; its page, or null.
    webview::scripted::Page* WaitForNewPage(const std::shared_ptr<webview::WebView>& old,
                                            DWORD timeoutMs = 10000) {
        if (!PumpUntil([&] { return host_->page.webview && host_->page.webview != old; }, timeoutMs))
            return nullptr;
        return webview::scripted::PageOf(*host_->page.webview);
    }
};

TEST_F(PageRecovery, EndedBrowserIsReplacedAndThePageLoadedAgain) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    HWND window = host_->window.mainWindow;
    const std::shared_ptr<webview::WebView> first = host_->page.webview;
    webview::scripted::Page* page = webview::scripted::PageOf(*first);
    HWND deadView = host_->page.controller->ChildWindow();
    ASSERT_TRUE(deadView && ::IsWindowVisible(deadView));
    EXPECT_EQ(NoticePixels(window, host_->window.borderColor), 0);

    page->FailProcess(ProcessFailedKind::BrowserProcessExited);
    // At once: the last frame goes out of sight and the window says what happened.
    ASSERT_TRUE(PumpUntil([&] { return !host_->page.pageNotice.empty(); }, 5000));
    EXPECT_FALSE(::IsWindowVisible(deadView));
    EXPECT_FALSE(host_->page.pageNoticeOffersRetry);
    EXPECT_GT(NoticePixels(window, host_->window.borderColor), 20);

    webview::scripted::Page* second = WaitForNewPage(first);
    ASSERT_TRUE(second);
    EXPECT_TRUE(host_->page.pageNotice.empty());
    EXPECT_FALSE(::IsWindow(deadView));
    EXPECT_TRUE(::IsWindow(window) && ::IsWindowVisible(window));
    // The new web view is set up as the first was: both document scripts, the page, the web view's place.
    EXPECT_EQ(second->DocumentScripts().size(), 2u);
    ASSERT_EQ(second->Navigations().size(), 1u);
    EXPECT_EQ(second->Navigations()[0], page->Navigations()[0]);
    RECT bounds{};
    ASSERT_TRUE(SUCCEEDED(host_->page.controller->GetBounds(&bounds)));
    EXPECT_EQ(bounds.left, 6);
    EXPECT_EQ(bounds.right, 814);
    EXPECT_TRUE(::IsWindowVisible(host_->page.controller->ChildWindow()));
    // The new document hears the launch message when it has painted, as the first one did.
    second->PostString(L"__firstFrame");
    const std::wstring launch = L"{\"type\":\"launch\",\"args\":\"--first \\\"quoted\\\"\"}";
    ASSERT_TRUE(PumpUntil([&] { return CountPosted(*second, launch) == 1; }));
    EXPECT_EQ(NoticePixels(window, host_->window.borderColor), 0);
}

TEST_F(PageRecovery, EndedRendererGetsThePageAgainInTheSameWebView) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    const std::shared_ptr<webview::WebView> view = host_->page.webview;
    webview::scripted::Page* page = webview::scripted::PageOf(*view);
    const std::wstring url = page->Navigations().at(0);
    page->FailProcess(ProcessFailedKind::RenderProcessExited);
    ASSERT_TRUE(PumpUntil([&] { return page->Navigations().size() == 2; }, 5000));
    // The same page again: the same address, or, for a page loaded as a string, the next string document.
    const std::wstring again = page->Navigations()[1];
    EXPECT_EQ(again.substr(0, again.rfind(L'/')), url.substr(0, url.rfind(L'/')));
    EXPECT_EQ(host_->page.webview, view);
    EXPECT_TRUE(host_->page.pageNotice.empty());
}

TEST_F(PageRecovery, FailedRestartLeavesANoticeThatAClickRetries) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    HWND window = host_->window.mainWindow;
    {
        BackendVariable broken(L"none");  // no web view can be made now
        webview::scripted::PageOf(*host_->page.webview)->FailProcess(ProcessFailedKind::BrowserProcessExited);
        ASSERT_TRUE(PumpUntil([&] { return host_->page.pageNoticeOffersRetry; }, 10000));
        PumpFor(300);
    }
    // The failure ends neither the window nor the program; the notice says so and offers the retry.
    EXPECT_TRUE(::IsWindow(window) && ::IsWindowVisible(window));
    EXPECT_FALSE(host_->phase == HostPhase::Closing);
    EXPECT_EQ(host_->page.webview, nullptr);
    EXPECT_EQ(host_->page.controller, nullptr);
    EXPECT_NE(host_->page.pageNotice.find(L"点击此处重试"), std::wstring::npos);
    EXPECT_GT(NoticePixels(window, host_->window.borderColor), 20);

    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 280));
    webview::scripted::Page* page = WaitForNewPage(nullptr);
    ASSERT_TRUE(page);
    EXPECT_TRUE(host_->page.pageNotice.empty());
    EXPECT_FALSE(host_->page.pageNoticeOffersRetry);
    EXPECT_EQ(page->Navigations().size(), 1u);
}

TEST_F(PageRecovery, BrowserThatKeepsEndingIsRestartedThreeTimesThenLeftToTheUser) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RevealByFirstFrame());
    for (int restart = 1; restart <= 3; ++restart) {
        const std::shared_ptr<webview::WebView> old = host_->page.webview;
        webview::scripted::PageOf(*old)->FailProcess(ProcessFailedKind::BrowserProcessExited);
        ASSERT_TRUE(WaitForNewPage(old)) << "restart " << restart;
    }
    webview::scripted::PageOf(*host_->page.webview)->FailProcess(ProcessFailedKind::BrowserProcessExited);
    ASSERT_TRUE(PumpUntil([&] { return host_->page.pageNoticeOffersRetry; }, 5000));
    PumpFor(1000);
    EXPECT_EQ(host_->page.webview, nullptr) << "a fourth restart within the minute";
    EXPECT_TRUE(::IsWindow(host_->window.mainWindow));
}

}  // namespace
}  // namespace dj::test
