// The browser backend with Debian's Chromium under Wine: document scripts, messages both ways, string
// documents, navigation events.
#include <gtest/gtest.h>

#include "browser_fixture.h"

namespace dj::webview::test {
namespace {

using WebViewBrowserPage = BrowserFixture;

// Both scripts are added before the navigation, since they apply to documents created afterwards.
// The page's report must list their entries ahead of its own.
TEST_F(WebViewBrowserPage, DocumentScriptsRunInOrderBeforeThePage) {
    // The adds complete on their own time, not before the page's first message: on a busy two-core machine
    // they came later, after this case had ended, into the next case's stack. The ids outlive the case.
    static std::vector<std::wstring> ids;
    // Being static, the list would still hold the ids of an earlier run when the test is repeated
    // in one process.
    ids.clear();
    // Captures nothing, so that it converts to a plain function pointer; the list reaches it
    // through context. The id is copied into the list at once.
    auto added = [](void* context, HRESULT result, const wchar_t* id) {
        if (SUCCEEDED(result) && id) static_cast<std::vector<std::wstring>*>(context)->push_back(id);
    };
    ASSERT_EQ(webview_->AddScriptToExecuteOnDocumentCreated(L"window.order = ['first'];", added, &ids), S_OK);
    ASSERT_EQ(webview_->AddScriptToExecuteOnDocumentCreated(L"window.order.push('second');", added, &ids),
              S_OK);
    LoadTestPage();
    EXPECT_EQ(WaitForString(L"order:"), L"order:first,second,page");
    EXPECT_TRUE(PumpUntil([&] { return ids.size() == 2; }))
        << "the adds completed " << ids.size() << " times";
    // The page's message and the end of the navigation are separate events, so having the first
    // does not mean the second has arrived.
    ASSERT_TRUE(PumpUntil([&] { return !navigations_.empty(); }));
    EXPECT_TRUE(navigations_[0].isSuccess);
    EXPECT_EQ(navigations_[0].httpStatusCode, 200);
    EXPECT_EQ(webview_->Source(), L"https://app.local/index.html");
    EXPECT_TRUE(handlersOnUiThread_);
}

TEST_F(WebViewBrowserPage, MessagesTravelBothWaysWithTheirExactText) {
    LoadTestPage();
    // Holds what an escaping mistake would damage: quotes, a backslash, a line break and a
    // character beyond the 16-bit range, which takes two wchar_t on Windows.
    const std::wstring tricky = L"中文 \"quoted\" \\ back\nline \U0001F600";
    ASSERT_EQ(webview_->PostWebMessageAsString(tricky.c_str()), S_OK);
    EXPECT_EQ(WaitForString(L"echo-string:"), L"echo-string:" + tricky);

    ASSERT_EQ(webview_->PostWebMessageAsJson(LR"({"type":"echo","id":"h1","out":"a\"b\u4e2d"})"), S_OK);
    EXPECT_EQ(WaitForString(L"echo-json:"), LR"(echo-json:{"type":"echo","id":"h1","out":"a\"b中"})");
    EXPECT_EQ(webview_->PostWebMessageAsJson(L"{broken"), E_INVALIDARG);

    // An object posted by the page arrives as JSON, not as a string.
    ASSERT_EQ(webview_->PostWebMessageAsJson(LR"({"type":"object","value":7})"), S_OK);
    // The echoes above came as strings, so the first message that isn't one is the page's reply.
    ASSERT_TRUE(PumpUntil([&] {
        for (const SeenMessage& m : messages_)
            if (!m.isString) return true;
        return false;
    }));
    for (const SeenMessage& m : messages_)
        if (!m.isString) {
            EXPECT_EQ(m.text, LR"({"type":"reply","value":7})");
        }
    EXPECT_TRUE(handlersOnUiThread_);
}

// EvalInPage talks to the page by messages too, so its own calls can reach the counter. Waiting
// for each echo makes sure the page has handled that message before the next step changes or reads
// anything.
TEST_F(WebViewBrowserPage, RemovedListenerGetsNoMoreMessages) {
    LoadTestPage();
    EXPECT_EQ(EvalInPage(L"window.counted = 0; window.counter = () => window.counted++;"
                         L"chrome.webview.addEventListener('message', window.counter); 'added'"),
              L"added");
    webview_->PostWebMessageAsString(L"one");
    EXPECT_EQ(WaitForString(L"echo-string:one"), L"echo-string:one");
    EXPECT_EQ(EvalInPage(L"chrome.webview.removeEventListener('message', window.counter), 'removed'"),
              L"removed");
    webview_->PostWebMessageAsString(L"two");
    EXPECT_EQ(WaitForString(L"echo-string:two"), L"echo-string:two");
    // Counted: "one" and the message that removed it; not "two" nor this one.
    EXPECT_EQ(EvalInPage(L"window.counted"), L"2");
    // Reading typeof of a name that doesn't exist gives "undefined" instead of throwing, so this
    // shows the public function present and the internal one hidden from the page.
    EXPECT_EQ(EvalInPage(L"typeof chrome.webview.postMessageWithAdditionalObjects + ':' + "
                         L"(typeof window.__deskjotterWebViewPost)"),
              L"function:undefined");
}

// Passes no completion handler: the mark in the page's message already proves that the script ran
// before the document's own.
TEST_F(WebViewBrowserPage, StringDocumentRunsDocumentScriptsAndCompletes) {
    ASSERT_EQ(webview_->AddScriptToExecuteOnDocumentCreated(L"window.mark = 'script';", nullptr, nullptr),
              S_OK);
    ASSERT_EQ(webview_->NavigateToString(
                  L"<html><body>文字<script>chrome.webview.postMessage('string-doc:' + window.mark + ':' + "
                  L"document.body.firstChild.textContent)</script></body></html>"),
              S_OK);
    EXPECT_EQ(WaitForString(L"string-doc:"), L"string-doc:script:文字");
    ASSERT_TRUE(PumpUntil([&] { return !navigations_.empty(); }));
    EXPECT_TRUE(navigations_[0].isSuccess);
    EXPECT_GT(navigations_[0].navigationId, 0u);
}

TEST_F(WebViewBrowserPage, ExecuteScriptAnswersWithJson) {
    LoadTestPage();
    struct Result {
        // Kept apart from the text, so that an answer still to come differs from an empty one.
        bool done = false;
        std::wstring json;
    } results[3];
    auto handler = [](void* context, HRESULT result, const wchar_t* json) {
        auto* r = static_cast<Result*>(context);
        r->done = true;
        // The word "failed" without quotes is not valid JSON, so it can't be mistaken for a
        // script's result.
        r->json = SUCCEEDED(result) && json ? json : L"failed";
    };
    // The parentheses make the braces an object; at the start of a statement they would open a
    // block.
    webview_->ExecuteScript(L"({a: [1, 'x'], b: document.title})", handler, &results[0]);
    webview_->ExecuteScript(L"undefined", handler, &results[1]);
    webview_->ExecuteScript(L"throw new Error('no')", handler, &results[2]);
    ASSERT_TRUE(PumpUntil([&] { return results[0].done && results[1].done && results[2].done; }));
    EXPECT_EQ(results[0].json, LR"({"a":[1,"x"],"b":"web view test page"})");
    EXPECT_EQ(results[1].json, L"null");
    // A script that throws still completes with success and null; a failed HRESULT would have left
    // "failed" here.
    EXPECT_EQ(results[2].json, L"null");
}

// The value only comes back if all three calls return by themselves. The answers are those of a
// dismissed dialog. String() is needed because join writes a null as empty text.
TEST_F(WebViewBrowserPage, DialogsNeverBlockThePage) {
    LoadTestPage();
    EXPECT_EQ(EvalInPage(L"alert('x'), [confirm('y'), String(prompt('z', 'd'))].join('/')"), L"false/null");
}

// The two variables a host sets for the platform's runtime before it starts it.
class WebViewBrowserRuntimeVariables : public BrowserFixture {
  protected:
    // The constructor runs before SetUp, so the variables are in place when the browser is
    // started.
    WebViewBrowserRuntimeVariables() {
        shareBrowser_ = false;  // the variables apply when a browser starts
        shareBrowser_ = false;
        ::SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", L"FF141518");
        ::SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                                  L"--user-agent=\"Deskjotter Test\"");
    }
    // Runs after TearDown and clears both variables, so browsers started by later suites don't
    // pick them up.
    ~WebViewBrowserRuntimeVariables() override {
        ::SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", nullptr);
        ::SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", nullptr);
    }
};

// The colour's hex digits are read as alpha, red, green, blue: FF141518 gives 255, 0x14, 0x15,
// 0x18. The user agent holds a blank, so its quotes must keep it one argument and must not show up
// in the page.
TEST_F(WebViewBrowserRuntimeVariables, BackgroundColourAndAdditionalArgumentsApply) {
    Color color;
    ASSERT_EQ(controller_->GetDefaultBackgroundColor(&color), S_OK);
    EXPECT_EQ(color.a, 255);
    EXPECT_EQ(color.r, 0x14);
    EXPECT_EQ(color.g, 0x15);
    EXPECT_EQ(color.b, 0x18);
    LoadTestPage();
    EXPECT_EQ(EvalInPage(L"navigator.userAgent"), L"Deskjotter Test");
}

}  // namespace
}  // namespace dj::webview::test
