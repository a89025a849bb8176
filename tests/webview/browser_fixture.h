#pragma once
// A browser-backed web view on a test window, with what the host's handlers saw. The cases of a suite share
// one browser (its start is most of a case's time under Wine): each case still gets a page, window and
// folders of its own, and a case that finds the suite's browser unusable starts a new one.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "webview/webview.h"
#include "webview_test_support.h"

namespace dj::webview::test {

struct SeenMessage {
    bool isString = false;
    std::wstring text;  // the string, or the JSON text
    std::vector<WebMessageObject> objects;
};

class BrowserFixture : public ::testing::Test {
  protected:
    // The window's client size; the page fills it unless a test sets other bounds.
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    static void OnMessage(void* context, WebView& webview, const WebMessageReceivedArgs& args);
    static void OnNavigation(void* context, WebView& webview, const NavigationCompletedArgs& args);
    void SetUp() override;
    void TearDown() override;
    // Ends the suite's browser.
    static void TearDownTestSuite();

    // Maps https://app.local/ to a copy of the test pages and navigates to index.html.
    void LoadTestPage();
    // The first string message that starts with prefix, waiting for it; empty when none came in time.
    std::wstring WaitForString(const std::wstring& prefix, DWORD timeoutMs = 15000);
    // Runs a script in the page through the page's own message listener; its value comes back as tag:value.
    std::wstring EvalInPage(const std::wstring& code, DWORD timeoutMs = 15000);

    bool shareBrowser_ = true;  // cleared by suites whose cases start the browser with settings of their own
    bool showHost_ = false;     // set by tests that look at the screen or send real input
    POINT hostAt_{0, 0};
    dj::test::TempFolder folder_{L"djwv"};
    std::wstring profile_;
    std::wstring web_;
    std::unique_ptr<HostWindow> host_;
    std::shared_ptr<Environment> environment_;
    std::shared_ptr<Controller> controller_;
    std::shared_ptr<WebView> webview_;
    std::vector<SeenMessage> messages_;
    std::vector<NavigationCompletedArgs> navigations_;
    bool handlersOnUiThread_ = true;
    DWORD uiThread_ = ::GetCurrentThreadId();
    size_t consumed_ = 0;
    int evalCounter_ = 0;
};

}  // namespace dj::webview::test
