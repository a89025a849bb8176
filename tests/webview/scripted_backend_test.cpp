// The scripted backend played as a page: the host's calls arrive at the page, the page's messages and
// requests arrive at the host's handlers, on the UI thread; and the controller's keyboard and zoom rules.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>

#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "webview/scripted/scripted_page.h"
#include "webview/webview.h"
#include "webview_test_support.h"

namespace dj::webview {
namespace {

using test::PumpUntil;

// What a host like the web tool host records from the events it registers.
struct HostLog {
    // Taken when the log is constructed, which the fixture does on the test's own thread, the one
    // that later pumps the messages.
    DWORD uiThread = ::GetCurrentThreadId();
    bool allOnUiThread = true;
    std::vector<std::wstring> strings;
    std::vector<std::wstring> jsons;
    // One entry a JSON message, empty if it brought no files, so files[i] belongs to jsons[i].
    std::vector<std::vector<std::wstring>> files;
    std::vector<NavigationCompletedArgs> navigations;
    std::vector<std::wstring> resourceUris;
    // Keeps its value when a later request has no Range header.
    std::wstring lastRange;
    int zoomEvents = 0;
    std::vector<UINT> acceleratorKeys;
    // OnResource needs it to create its response; the fixture fills it in before any test runs.
    std::shared_ptr<Environment> environment;
    std::wstring scriptResult;
    bool scriptDone = false;

    // Once false it stays false, so one check at the end of a test covers all the handlers that
    // call this.
    void Note() { allOnUiThread = allOnUiThread && ::GetCurrentThreadId() == uiThread; }
};

void OnMessage(void* context, WebView&, const WebMessageReceivedArgs& args) {
    auto* log = static_cast<HostLog*>(context);
    log->Note();
    std::wstring text;
    // The string form is tried first. It fails for a message that was posted as JSON, and then the
    // raw JSON text and the paths of its file objects are kept.
    if (SUCCEEDED(TryGetWebMessageAsString(args, &text))) {
        log->strings.push_back(text);
    } else {
        log->jsons.push_back(args.json);
        std::vector<std::wstring> paths;
        for (const WebMessageObject& object : args.additionalObjects)
            if (object.isFile) paths.push_back(object.path);
        log->files.push_back(paths);
    }
}

void OnNavigation(void* context, WebView&, const NavigationCompletedArgs& args) {
    auto* log = static_cast<HostLog*>(context);
    log->Note();
    log->navigations.push_back(args);
}

// Serves "https://media.local/..." with the bytes "0123456789", honouring a Range of the form bytes=a-b.
void OnResource(void* context, WebView&, WebResourceRequestedArgs& args) {
    auto* log = static_cast<HostLog*>(context);
    log->Note();
    log->resourceUris.push_back(args.request.uri);
    std::wstring range;
    std::string body = "0123456789";
    int status = 200;
    // Asks for "range" while the test sends "Range": header names are matched without regard to
    // case.
    if (GetHeader(args.request, L"range", &range)) {
        log->lastRange = range;
        unsigned first = 0, last = 0;
        // Both ends are needed here; "bytes=4-" would fill one number only and be answered with
        // the whole body and 200.
        if (swscanf(range.c_str(), L"bytes=%u-%u", &first, &last) == 2) {
            // Both ends are inclusive: for bytes=2-5 it is substr(2, 4), "2345".
            body = body.substr(first, last - first + 1);
            status = 206;
        }
    }
    IStream* stream = nullptr;
    // CreateStreamOnHGlobal needs movable memory. With TRUE as its second argument the stream
    // frees the block at its last release, so there is no GlobalFree here.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, body.size());
    std::memcpy(::GlobalLock(memory), body.data(), body.size());
    ::GlobalUnlock(memory);
    ::CreateStreamOnHGlobal(memory, TRUE, &stream);
    std::shared_ptr<WebResourceResponse> response;
    log->environment->CreateWebResourceResponse(stream, status, status == 206 ? L"Partial Content" : L"OK",
                                                L"Content-Type: text/plain\r\nX-Served: host", &response);
    stream->Release();
    args.response = response;
}

// Builds environment, controller and web view on the scripted backend and fetches the page side of
// the same web view. Tests act as the host through webview_ and controller_, and as the browser
// through page_.
class WebViewScriptedPage : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before the environment is made, because that is when the choice of backend takes
        // effect.
        test::SelectBackend(L"scripted");
        auto env = test::CreateEnvironmentAndWait(folder_.Child(L"profile"));
        ASSERT_EQ(env.callResult, S_OK);
        ASSERT_TRUE(env.handled);
        ASSERT_EQ(env.handlerResult, S_OK);
        environment_ = env.environment;
        // Must be set before a test registers OnResource, which uses it without a check.
        log_.environment = environment_;
        auto made = test::CreateControllerAndWait(*environment_, host_.Handle());
        ASSERT_TRUE(made.handled);
        ASSERT_EQ(made.handlerResult, S_OK);
        controller_ = made.controller;
        webview_ = controller_->CoreWebView();
        ASSERT_TRUE(webview_);
        page_ = scripted::PageOf(*webview_);
        ASSERT_NE(page_, nullptr);
    }
    void TearDown() override {
        // controller_ is still null if SetUp stopped early. TearDown runs before the members are
        // destroyed, so the host window still exists when the controller closes.
        if (controller_) controller_->Close();
    }

    // Declared first and so destroyed last, after the environment that keeps its profile inside
    // it.
    dj::test::TempFolder folder_{L"djwv"};
    test::HostWindow host_{40, 40, 400, 300};
    std::shared_ptr<Environment> environment_;
    std::shared_ptr<Controller> controller_;
    std::shared_ptr<WebView> webview_;
    // Not owned: it is a plain pointer obtained from webview_.
    scripted::Page* page_ = nullptr;
    HostLog log_;
};

TEST(WebViewScriptedSelection, ChosenByTheEnvironmentVariable) {
    dj::test::TempFolder folder(L"djwv");
    test::SelectBackend(L"scripted");
    auto env = test::CreateEnvironmentAndWait(folder.Path());
    ASSERT_TRUE(env.handled);
    ASSERT_TRUE(env.environment);
    EXPECT_EQ(env.environment->BrowserVersion(), L"scripted");

    test::SelectBackend(L"no-such-backend");
    // An unknown name is refused by the call itself, not later through the handler.
    EXPECT_EQ(test::CreateEnvironmentAndWait(folder.Path()).callResult, E_INVALIDARG);
}

// Plays a whole session in order: set-up, navigation, page to host, host to page, scripts. Later
// steps build on the earlier ones, such as the counts of messages and navigations.
TEST_F(WebViewScriptedPage, HostSetupReachesThePageAndThePageReachesTheHost) {
    // The host's set-up, in the order a web tool host makes it.
    ASSERT_TRUE(dj::test::WriteFileBytes(folder_.Child(L"index.html"), "<p>page</p>"));
    ASSERT_TRUE(dj::test::WriteFileBytes(folder_.Child(L"secret.txt"), "secret"));
    ::CreateDirectoryW(folder_.Child(L"web").c_str(), nullptr);
    ASSERT_TRUE(dj::test::WriteFileBytes(folder_.Child(L"web\\index.html"), "<p>page</p>"));
    webview_->AddWebResourceRequestedFilter(L"https://media.local/*", WebResourceContext::All);
    webview_->AddWebResourceRequested(OnResource, &log_);
    Settings& settings = webview_->GetSettings();
    settings.areDefaultContextMenusEnabled = false;
    settings.isStatusBarEnabled = false;
    settings.areDevToolsEnabled = false;
    std::vector<std::wstring> scriptIds;
    // Captures nothing, so it can be passed as a plain function pointer; the vector travels
    // through context. The ids arrive in it only when messages are pumped.
    auto onAdded = [](void* context, HRESULT result, const wchar_t* id) {
        if (SUCCEEDED(result)) static_cast<std::vector<std::wstring>*>(context)->push_back(id);
    };
    ASSERT_EQ(webview_->AddScriptToExecuteOnDocumentCreated(L"window.first=1;", onAdded, &scriptIds), S_OK);
    ASSERT_EQ(webview_->AddScriptToExecuteOnDocumentCreated(L"window.second=2;", onAdded, &scriptIds), S_OK);
    webview_->AddWebMessageReceived(OnMessage, &log_);
    webview_->AddNavigationCompleted(OnNavigation, &log_);
    ASSERT_EQ(webview_->SetVirtualHostNameToFolderMapping(L"app.local", folder_.Child(L"web").c_str(),
                                                          HostResourceAccessKind::Allow),
              S_OK);
    ASSERT_EQ(webview_->Navigate(L"https://app.local/index.html"), S_OK);

    // Handlers never run inside the call that caused them.
    EXPECT_TRUE(scriptIds.empty());
    ASSERT_TRUE(PumpUntil([&] { return scriptIds.size() == 2; }));
    // The order counts: scripts must be kept in the order the host added them.
    EXPECT_EQ(page_->DocumentScripts(), (std::vector<std::wstring>{L"window.first=1;", L"window.second=2;"}));
    EXPECT_EQ(page_->Navigations(), std::vector<std::wstring>{L"https://app.local/index.html"});
    EXPECT_EQ(webview_->Source(), L"https://app.local/index.html");

    // The page loads itself from the mapped folder.
    auto page = page_->Request(L"https://app.local/index.html", {}, WebResourceContext::Document);
    EXPECT_TRUE(page.answered);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<p>page</p>");
    // The page side decides when the navigation is over; the host's NavigationCompleted is only
    // queued here.
    page_->CompleteNavigation(true, 200);

    // Page -> host: a string, a JSON object, an object with files; exact texts, on the UI thread.
    page_->PostString(L"__firstFrame");
    // Non-ASCII characters, quotes and a line break show that a string comes back unescaped and
    // unchanged.
    page_->PostString(L"中文 \"quoted\"\n");
    page_->PostJson(LR"({"type":"run","id":"h1","args":"--ui init"})");
    page_->PostJson(LR"({"type":"dropFiles"})", {L"C:\\a.txt", L"D:\\b c.png"});
    EXPECT_TRUE(log_.strings.empty());
    // Waits for the last JSON message and the navigation only; the strings were posted before them
    // and are compared right after.
    ASSERT_TRUE(PumpUntil([&] { return log_.jsons.size() == 2 && log_.navigations.size() == 1; }));
    EXPECT_EQ(log_.strings, (std::vector<std::wstring>{L"__firstFrame", L"中文 \"quoted\"\n"}));
    EXPECT_EQ(log_.jsons[0], LR"({"type":"run","id":"h1","args":"--ui init"})");
    // Index 1 is the second JSON message; the first one brought no files and has an empty entry at
    // 0.
    EXPECT_EQ(log_.files[1], (std::vector<std::wstring>{L"C:\\a.txt", L"D:\\b c.png"}));
    EXPECT_TRUE(log_.navigations[0].isSuccess);
    EXPECT_EQ(log_.navigations[0].httpStatusCode, 200);
    EXPECT_TRUE(log_.allOnUiThread);

    // Host -> page.
    EXPECT_EQ(webview_->PostWebMessageAsJson(LR"({"type":"result","id":"h1","code":0,"out":"ok"})"), S_OK);
    EXPECT_EQ(webview_->PostWebMessageAsString(L"__hostShown"), S_OK);
    // Text that isn't JSON is refused and must not reach the page, which the count of 2 below
    // confirms.
    EXPECT_EQ(webview_->PostWebMessageAsJson(L"{not json"), E_INVALIDARG);
    const auto posted = page_->PostedMessages();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_TRUE(posted[0].asJson);
    EXPECT_EQ(posted[0].text, LR"({"type":"result","id":"h1","code":0,"out":"ok"})");
    EXPECT_FALSE(posted[1].asJson);
    EXPECT_EQ(posted[1].text, L"__hostShown");

    // The result is set by hand before the scripts are sent; the handler must receive this text.
    page_->SetScriptResult(L"42");
    // A script may be sent without a handler; it still counts among the executed scripts.
    webview_->ExecuteScript(L"window.__toolPrepareClose&&window.__toolPrepareClose()", nullptr, nullptr);
    webview_->ExecuteScript(
        L"6*7",
        [](void* context, HRESULT, const wchar_t* json) {
            auto* log = static_cast<HostLog*>(context);
            log->scriptResult = json;
            log->scriptDone = true;
        },
        &log_);
    ASSERT_TRUE(PumpUntil([&] { return log_.scriptDone; }));
    EXPECT_EQ(log_.scriptResult, L"42");
    EXPECT_EQ(page_->ExecutedScripts().size(), 2u);
}

// Three outcomes are told apart: the filtered host goes to OnResource, the mapped host to its
// folder, and any other address stays unanswered.
TEST_F(WebViewScriptedPage, RequestsGoToTheHandlerTheFolderOrNowhere) {
    ::CreateDirectoryW(folder_.Child(L"web").c_str(), nullptr);
    ASSERT_TRUE(dj::test::WriteFileBytes(folder_.Child(L"web\\app.js"), "let x = 1;"));
    ASSERT_TRUE(dj::test::WriteFileBytes(folder_.Child(L"secret.txt"), "secret"));
    webview_->AddWebResourceRequestedFilter(L"https://media.local/*", WebResourceContext::All);
    webview_->AddWebResourceRequested(OnResource, &log_);
    // Mapped in mixed case but requested as app.local, so host names must be compared without
    // regard to case.
    webview_->SetVirtualHostNameToFolderMapping(L"App.Local", folder_.Child(L"web").c_str(),
                                                HostResourceAccessKind::Allow);

    auto media = page_->Request(L"https://media.local/1/clip.wav", {{L"Range", L"bytes=2-5"}},
                                WebResourceContext::Media);
    EXPECT_TRUE(media.answered);
    EXPECT_EQ(media.status, 206);
    EXPECT_EQ(media.reason, L"Partial Content");
    EXPECT_EQ(media.body, "2345");
    EXPECT_EQ(log_.lastRange, L"bytes=2-5");
    ASSERT_EQ(log_.resourceUris.size(), 1u);
    EXPECT_EQ(log_.resourceUris[0], L"https://media.local/1/clip.wav");

    // The query is not part of the file name: app.js?v=3 finds app.js.
    auto script = page_->Request(L"https://app.local/app.js?v=3");
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(script.body, "let x = 1;");
    bool typed = false;
    for (const HttpHeader& h : script.headers)
        typed = typed || (h.name == L"Content-Type" && h.value == L"text/javascript");
    EXPECT_TRUE(typed);

    // The folder serves ranges itself, also open ones: byte 4 of "let x = 1;" is the x, which
    // leaves "x = 1;".
    auto part = page_->Request(L"https://app.local/app.js", {{L"Range", L"bytes=4-"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, "x = 1;");

    // The ways out of the folder are plain dots, dots as %2e, backslashes as %5C and a drive
    // letter. The last two entries are just not found: a missing file, and "/", for which no
    // default page is looked up.
    for (const wchar_t* escape :
         {L"https://app.local/../secret.txt", L"https://app.local/%2e%2e/secret.txt",
          L"https://app.local/a/..%5C..%5Csecret.txt", L"https://app.local/C:/secret.txt",
          L"https://app.local/missing.js", L"https://app.local/"}) {
        // A refusal is an answer with 404, so answered is true; for the foreign hosts below it is
        // false.
        auto refused = page_->Request(escape);
        EXPECT_TRUE(refused.answered) << escape;
        EXPECT_EQ(refused.status, 404) << escape;
        EXPECT_EQ(refused.body.find("secret"), std::string::npos) << escape;
    }
    EXPECT_FALSE(page_->Request(L"https://example.com/").answered);
    EXPECT_FALSE(page_->Request(L"http://127.0.0.1:8080/").answered);
    EXPECT_EQ(log_.resourceUris.size(), 1u);  // only the filtered host reached the handler
}

// NavigateToString makes up an https address, and the page then requests its document there like
// any other. The exact address is not fixed, so only its scheme is checked.
TEST_F(WebViewScriptedPage, StringDocumentIsServedAtAnInternalAddress) {
    webview_->AddNavigationCompleted(OnNavigation, &log_);
    ASSERT_EQ(webview_->NavigateToString(L"<html><body>文字</body></html>"), S_OK);
    const auto navigations = page_->Navigations();
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].rfind(L"https://", 0), 0u);
    auto document = page_->Request(navigations[0], {}, WebResourceContext::Document);
    EXPECT_EQ(document.status, 200);
    // The two characters come out as UTF-8, three bytes each: E6 96 87 and E5 AD 97.
    EXPECT_EQ(document.body, "<html><body>\xE6\x96\x87\xE5\xAD\x97</body></html>");
    page_->CompleteNavigation();
    ASSERT_TRUE(PumpUntil([&] { return log_.navigations.size() == 1; }));
    EXPECT_EQ(log_.navigations[0].navigationId, 1u);
}

// The event brings no value, so tests count the calls and read the factor with GetZoomFactor.
void OnZoom(void* context, Controller&) {
    auto* log = static_cast<HostLog*>(context);
    log->Note();
    ++log->zoomEvents;
}

void OnAccelerator(void* context, Controller&, AcceleratorKeyPressedArgs& args) {
    auto* log = static_cast<HostLog*>(context);
    log->Note();
    // Key releases are left out, so each press is logged once.
    if (args.kind == KeyEventKind::KeyDown || args.kind == KeyEventKind::SystemKeyDown) {
        log->acceleratorKeys.push_back(args.virtualKey);
        // F5 and Ctrl+R are taken by the host. Other keys are logged but left to the page.
        // GetKeyState is negative while the key is down.
        if (args.virtualKey == VK_F5 || (args.virtualKey == 'R' && ::GetKeyState(VK_CONTROL) < 0))
            args.handled = true;
    }
}

// Builds the lParam of a key message: repeat count 1 in the low bits, scan code from bit 16, and
// bits 30 and 31 set for a release. F5 with scan code 0x3F gives 0x003F0001 when pressed and
// 0xC03F0001 when released.
LPARAM KeyLParam(UINT vk, bool up) {
    const UINT scan = ::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    return 1 | (static_cast<LPARAM>(scan) << 16) | (up ? (3u << 30) : 0);
}

// Changes the key table of this thread, which GetKeyState reads; no key is really pressed. The
// state lasts until it is changed again, so each SetCtrl(true) needs its SetCtrl(false).
void SetCtrl(bool down) {
    BYTE state[256];
    ::GetKeyboardState(state);
    // The high bit, 0x80, means down. The general and the left Ctrl key are set together, as with
    // a real press.
    state[VK_CONTROL] = state[VK_LCONTROL] = down ? 0x80 : 0;
    ::SetKeyboardState(state);
}

// zoomEvents is a running total, so the expected counts depend on the order: 2 after 1.5 and 5.0,
// 3 after 1.0, 4 after the wheel, 5 after Ctrl and minus, 7 after plus and 0.
TEST_F(WebViewScriptedPage, ZoomRoundTripsAndChangesWithCtrlWheelAndKeys) {
    controller_->AddZoomFactorChanged(OnZoom, &log_);
    double zoom = 0;
    ASSERT_EQ(controller_->GetZoomFactor(&zoom), S_OK);
    EXPECT_DOUBLE_EQ(zoom, 1.0);
    ASSERT_EQ(controller_->SetZoomFactor(1.5), S_OK);
    controller_->GetZoomFactor(&zoom);
    EXPECT_DOUBLE_EQ(zoom, 1.5);
    // Out of range but not an error: the factor is limited to 5.0.
    controller_->SetZoomFactor(7.0);
    controller_->GetZoomFactor(&zoom);
    EXPECT_DOUBLE_EQ(zoom, 5.0);
    ASSERT_TRUE(PumpUntil([&] { return log_.zoomEvents == 2; }));
    controller_->SetZoomFactor(5.0);  // no change, no event
    controller_->SetZoomFactor(1.0);
    ASSERT_TRUE(PumpUntil([&] { return log_.zoomEvents == 3; }));

    const HWND child = controller_->ChildWindow();
    POINT at{60, 60};  // wheel messages carry screen coordinates
    ::ClientToScreen(child, &at);
    const LPARAM atScreen = MAKELPARAM(at.x, at.y);
    ::SendMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), atScreen);
    ASSERT_TRUE(PumpUntil([&] { return log_.zoomEvents == 4; }));
    controller_->GetZoomFactor(&zoom);
    // One notch of the wheel with Ctrl is one step up from 1.0.
    EXPECT_DOUBLE_EQ(zoom, 1.1);
    ::SendMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), atScreen);  // no Ctrl: the page scrolls

    // Key messages don't carry the state of Ctrl as the wheel's wParam does, so it has to be set
    // in the key table.
    SetCtrl(true);
    ::SendMessageW(child, WM_KEYDOWN, VK_OEM_MINUS, KeyLParam(VK_OEM_MINUS, false));
    ::SendMessageW(child, WM_KEYUP, VK_OEM_MINUS, KeyLParam(VK_OEM_MINUS, true));
    ASSERT_TRUE(PumpUntil([&] { return log_.zoomEvents == 5; }));
    controller_->GetZoomFactor(&zoom);
    EXPECT_DOUBLE_EQ(zoom, 1.0);
    ::SendMessageW(child, WM_KEYDOWN, VK_OEM_PLUS, KeyLParam(VK_OEM_PLUS, false));
    ::SendMessageW(child, WM_KEYDOWN, '0', KeyLParam('0', false));
    SetCtrl(false);
    // Two events: plus leaves 1.0, and 0 brings the factor back to it.
    ASSERT_TRUE(PumpUntil([&] { return log_.zoomEvents == 7; }));
    controller_->GetZoomFactor(&zoom);
    EXPECT_DOUBLE_EQ(zoom, 1.0);
    EXPECT_TRUE(log_.allOnUiThread);

    const auto input = page_->InputLog();
    ASSERT_FALSE(input.empty());
    // The Ctrl wheel was used up by the zoom, so the plain one comes first. Its position is back
    // in client coordinates and its sign is turned: a WHEEL_DELTA of 120 is logged as -120.
    EXPECT_EQ(input.front(), L"wheel 60,60 0,-120");
    // 189 is VK_OEM_MINUS: a key that changes the zoom is not passed on to the page.
    for (const std::wstring& line : input) EXPECT_EQ(line.find(L"keydown 189"), std::wstring::npos);

    webview_->GetSettings().isZoomControlEnabled = false;
    ::SendMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), atScreen);
    // No event is expected, so there is nothing to wait for; pumping for a while gives a wrong one
    // time to arrive.
    test::PumpFor(50);
    EXPECT_EQ(log_.zoomEvents, 7);
}

// The host's handler must run inside the key message, because its handled flag decides whether the
// page gets the key. SendMessage returns after that, so the results are checked without pumping.
TEST_F(WebViewScriptedPage, AcceleratorKeyComesFirstAndAHandledKeyStaysAway) {
    controller_->AddAcceleratorKeyPressed(OnAccelerator, &log_);
    const HWND child = controller_->ChildWindow();
    for (const UINT vk : {UINT{VK_F5}, UINT{VK_F6}}) {
        ::SendMessageW(child, WM_KEYDOWN, vk, KeyLParam(vk, false));
        ::SendMessageW(child, WM_KEYUP, vk, KeyLParam(vk, true));
    }
    SetCtrl(true);
    ::SendMessageW(child, WM_KEYDOWN, 'R', KeyLParam('R', false));
    ::SendMessageW(child, WM_CHAR, 0x12, KeyLParam('R', false));  // the character Ctrl+R translates to
    SetCtrl(false);
    ::SendMessageW(child, WM_KEYDOWN, 'A', KeyLParam('A', false));  // types a character: not an accelerator
    ::SendMessageW(child, WM_CHAR, L'a', KeyLParam('A', false));

    // 'A' is missing: a key that types a character is not offered to the host unless Ctrl is down.
    EXPECT_EQ(log_.acceleratorKeys, (std::vector<UINT>{VK_F5, VK_F6, 'R'}));
    const auto input = page_->InputLog();
    // 116 is F5, 117 is F6 and 65 is A. For F5 only the press is held back and its release still
    // arrives; for Ctrl+R the character is held back along with the key.
    const std::vector<std::wstring> expected{L"keyup 116", L"keydown 117", L"keyup 117", L"keydown 65",
                                             L"char a"};
    EXPECT_EQ(input, expected);
}

TEST_F(WebViewScriptedPage, ChildWindowPaintsTheBackgroundAtTheBounds) {
    ASSERT_EQ(controller_->SetDefaultBackgroundColor(Color{255, 0x14, 0x15, 0x18}), S_OK);
    // A half-transparent colour is refused and leaves the one set before, which the pixel check
    // below finds.
    EXPECT_EQ(controller_->SetDefaultBackgroundColor(Color{128, 1, 2, 3}), E_INVALIDARG);
    ASSERT_EQ(controller_->SetBounds(RECT{6, 6, 206, 106}), S_OK);
    const HWND child = controller_->ChildWindow();
    // GetWindowRect gives screen coordinates; they are mapped to the host window's client area,
    // the system in which SetBounds took them.
    RECT rect;
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, host_.Handle(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 6);
    EXPECT_EQ(rect.top, 6);
    EXPECT_EQ(rect.right, 206);
    EXPECT_EQ(rect.bottom, 106);

    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    // Made from the screen's DC, because a new memory DC holds a monochrome bitmap and would give
    // one without colours.
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 200, 100);
    // The old bitmap is kept to be selected again, since a bitmap can't be deleted while a DC
    // holds it.
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::SendMessageW(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    EXPECT_EQ(::GetPixel(memory, 100, 50), RGB(0x14, 0x15, 0x18));
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);

    // Reads the child's own style. IsWindowVisible would also depend on whether the host window is
    // shown.
    EXPECT_TRUE(::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE);
    ASSERT_EQ(controller_->SetIsVisible(false), S_OK);
    EXPECT_FALSE(::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE);
    // Starts as true, so a call that writes nothing would fail the check.
    bool visible = true;
    controller_->GetIsVisible(&visible);
    EXPECT_FALSE(visible);
}

TEST_F(WebViewScriptedPage, ClosedControllerRefusesCalls) {
    // Taken before Close, so that the test can ask afterwards whether the window is gone.
    const HWND child = controller_->ChildWindow();
    ASSERT_TRUE(::IsWindow(child));
    ASSERT_EQ(controller_->Close(), S_OK);
    EXPECT_FALSE(::IsWindow(child));
    EXPECT_EQ(controller_->CoreWebView(), nullptr);
    EXPECT_EQ(controller_->SetZoomFactor(2.0), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    // The test's shared_ptr keeps the web view alive after Close, but its calls are refused.
    // TearDown then closes the same controller a second time.
    EXPECT_EQ(webview_->Navigate(L"https://app.local/"), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
}

TEST_F(WebViewScriptedPage, FilesDroppedOnTheChildWindowReachThePage) {
    // A drop as the shell delivers it: a DROPFILES block with the paths, posted to the window.
    const std::wstring paths = std::wstring(L"C:\\notes\\a.txt") + L'\0' + L"C:\\b.png" + L'\0' + L'\0';
    const size_t bytes = sizeof(DROPFILES) + paths.size() * sizeof(wchar_t);
    // GMEM_ZEROINIT leaves fNC at 0, which means that the drop point is in client coordinates.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    // The paths start right behind the header; fWide below marks them as UTF-16.
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = POINT{30, 40};
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), paths.data(),
                paths.size() * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    ::PostMessageW(controller_->ChildWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    // The drop was posted, not sent, so the window sees it only once messages are pumped.
    ASSERT_TRUE(PumpUntil([&] { return !page_->InputLog().empty(); }));
    // One line for the whole drop: the paths in their order, joined by a bar, then the point.
    EXPECT_EQ(page_->InputLog()[0], L"drop C:\\notes\\a.txt|C:\\b.png 30,40");
}

}  // namespace
}  // namespace dj::webview
