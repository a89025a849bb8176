/*
 * Gives each test case a web view in its own host window and turns the view's events into lists
 * that the test can wait on. SetUp reuses the suite's environment if that can still make a
 * controller, or else starts one, and then registers the handlers that fill messages_ and
 * navigations_. LoadTestPage and EvalInPage send work to the page and get its replies through
 * WaitForString, which pumps until a match arrives. TearDown drops the case's objects, while a
 * shared environment lasts until TearDownTestSuite.
 */
#include "browser_fixture.h"

#include <fstream>

#include "support/test_paths.h"

namespace dj::webview::test {

void BrowserFixture::OnMessage(void* context, WebView&, const WebMessageReceivedArgs& args) {
    auto* self = static_cast<BrowserFixture*>(context);
    // Once false this stays false, so a single callback on another thread is remembered.
    self->handlersOnUiThread_ = self->handlersOnUiThread_ && ::GetCurrentThreadId() == self->uiThread_;
    SeenMessage seen;
    seen.isString = args.isString;
    std::wstring text;
    // A message that cannot be read as a string is kept as its JSON text.
    seen.text = SUCCEEDED(TryGetWebMessageAsString(args, &text)) ? text : args.json;
    seen.objects = args.additionalObjects;
    self->messages_.push_back(std::move(seen));
}

void BrowserFixture::OnNavigation(void* context, WebView&, const NavigationCompletedArgs& args) {
    auto* self = static_cast<BrowserFixture*>(context);
    self->handlersOnUiThread_ = self->handlersOnUiThread_ && ::GetCurrentThreadId() == self->uiThread_;
    self->navigations_.push_back(args);
}

namespace {
// The suite's browser and the folder of its profile, kept from its first case to the end of the suite.
struct SuiteBrowser {
    // Declared before the environment so that it is destroyed after it, as members go in reverse
    // order.
    std::unique_ptr<dj::test::TempFolder> folder;
    std::shared_ptr<Environment> environment;
};
SuiteBrowser& TheSuiteBrowser() {
    static SuiteBrowser browser;
    return browser;
}
}  // namespace

void BrowserFixture::TearDownTestSuite() {
    SuiteBrowser& suite = TheSuiteBrowser();
    // The environment's profile lies in the folder, so it is released before the folder is
    // deleted.
    suite.environment.reset();
    suite.folder.reset();
}

void BrowserFixture::SetUp() {
    SelectBackend(L"browser");
    profile_ = folder_.Child(L"profile");
    web_ = folder_.Child(L"web");
    host_ = std::make_unique<HostWindow>(hostAt_.x, hostAt_.y, kWidth, kHeight, showHost_);
    SuiteBrowser& suite = TheSuiteBrowser();
    Created made;
    // Making the controller doubles as the check that the shared browser still works; on success
    // it is the one used below.
    if (shareBrowser_ && suite.environment) {
        made = CreateControllerAndWait(*suite.environment, host_->Handle(), 30000);
        if (made.handled && made.handlerResult == S_OK && made.controller) {
            environment_ = suite.environment;
        } else {
            TearDownTestSuite();  // an earlier case left the browser unusable: this case starts its own
        }
    }
    if (!environment_) {
        if (shareBrowser_) {
            suite.folder = std::make_unique<dj::test::TempFolder>(L"djwvs");
            // A shared profile has to outlive this case, so it cannot stay in folder_, which goes
            // with the fixture.
            profile_ = suite.folder->Child(L"profile");
        }
        auto env = CreateEnvironmentAndWait(profile_, 60000);
        ASSERT_EQ(env.callResult, S_OK);
        ASSERT_TRUE(env.handled) << "the browser did not start in time";
        ASSERT_EQ(env.handlerResult, S_OK);
        environment_ = env.environment;
        if (shareBrowser_) suite.environment = environment_;
        made = CreateControllerAndWait(*environment_, host_->Handle(), 30000);
    }
    ASSERT_TRUE(made.handled);
    ASSERT_EQ(made.handlerResult, S_OK);
    controller_ = made.controller;
    webview_ = controller_->CoreWebView();
    ASSERT_TRUE(webview_);
    webview_->AddWebMessageReceived(OnMessage, this);
    webview_->AddNavigationCompleted(OnNavigation, this);
}

void BrowserFixture::TearDown() {
    if (controller_) controller_->Close();
    webview_.reset();
    controller_.reset();
    // This drops only the case's own reference; a shared environment is still held by the suite.
    environment_.reset();
}

void BrowserFixture::LoadTestPage() {
    ::CreateDirectoryW(web_.c_str(), nullptr);
    const std::string page = dj::test::ReadFileBytes(dj::test::SourcePath(L"tests/webview/pages/index.html"));
    ASSERT_FALSE(page.empty());
    ASSERT_TRUE(dj::test::WriteFileBytes(web_ + L"\\index.html", page));
    ASSERT_EQ(webview_->SetVirtualHostNameToFolderMapping(L"app.local", web_.c_str(),
                                                          HostResourceAccessKind::Allow),
              S_OK);
    ASSERT_EQ(webview_->Navigate(L"https://app.local/index.html"), S_OK);
    // The page's own "loaded" message shows that its script is running, which EvalInPage depends
    // on.
    ASSERT_FALSE(WaitForString(L"loaded").empty());
}

std::wstring BrowserFixture::WaitForString(const std::wstring& prefix, DWORD timeoutMs) {
    std::wstring found;
    PumpUntil(
        [&] {
            // The oldest match is taken and erased, so a later wait for the same prefix needs a
            // new message. Messages that do not match keep their order.
            for (size_t i = 0; i < messages_.size(); ++i) {
                if (messages_[i].isString && messages_[i].text.rfind(prefix, 0) == 0) {
                    found = messages_[i].text;
                    messages_.erase(messages_.begin() + static_cast<long>(i));
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

std::wstring BrowserFixture::EvalInPage(const std::wstring& code, DWORD timeoutMs) {
    // A new number for each call keeps a late answer to an earlier call from being taken for this
    // one.
    const std::wstring tag = L"eval" + std::to_wstring(++evalCounter_);
    std::wstring json = L"{\"type\":\"eval\",\"tag\":\"" + tag + L"\",\"code\":\"";
    for (const wchar_t c : code) {
        // Only quotes and backslashes are escaped, so the code must hold no raw line breaks or
        // other control characters.
        if (c == L'"' || c == L'\\') json += L'\\';
        json += c;
    }
    json += L"\"}";
    if (FAILED(webview_->PostWebMessageAsJson(json.c_str()))) return L"post failed";
    // The colon ends the tag, so waiting for eval1 does not pick up eval10.
    const std::wstring answer = WaitForString(tag + L":", timeoutMs);
    // The tag and colon are cut off: "eval3:42" gives "42".
    return answer.empty() ? L"no answer" : answer.substr(tag.size() + 1);
}

}  // namespace dj::webview::test
