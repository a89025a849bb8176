// The host with the real page in the browser: title and globals from the page, the first frame revealing
// the window, the bridge both ways with the answers as the page receives them, real F5 / Ctrl+R presses,
// and a very large run answer that reaches the page whole.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "host/bridge/bridge_shell.h"
#include "host/page/page.h"
#include "support/synthetic_input.h"
#include "support/temp_folder.h"
#include "webview/webview.h"

namespace dj::test {
namespace {

// "--ui state" of a manager with 5,000 notes of 1 KB each, in the shape the program answers it.
std::wstring LargeStateJson() {
    std::wstring json = L"{\"ok\":true,\"notes\":[";
    const std::wstring body(1000, L'字');
    for (int i = 0; i < 5000; ++i) {
        if (i) json += L',';
        json += L"{\"id\":\"n" + std::to_wstring(i) + L"\",\"folder\":\"\",\"body\":\"" + body +
                L"\\n\\\"q\\\"\\t" + std::to_wstring(i) + L"\"}";
    }
    json += L"]}";
    return json;
}

int LargeStateHook(const wchar_t* args, NativeHookAnswerSink sink, void* context) {
    const std::wstring line = args ? args : L"";
    const std::wstring answer = line == L"--ui state" ? LargeStateJson() : line;
    sink(context, answer.data(), answer.size());
    return line == L"--ui state" ? 0 : 2;
}

// Real key presses go to the foreground window, whoever's it is: where they went when they did not arrive.
std::string ForegroundClass() {
    wchar_t name[128] = {};
    const HWND window = ::GetForegroundWindow();
    if (!window) return "no window";
    ::GetClassNameW(window, name, 128);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    return Narrow(name) + (process == ::GetCurrentProcessId() ? " (this process)" : " (another process)");
}

bool NoOpen(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) {
    return true;
}

class BridgeBrowser : public BridgeFixture {
  protected:
    void SetUp() override { previous_ = SetShellOpener(&NoOpen); }
    void TearDown() override {
        BridgeFixture::TearDown();
        SetShellOpener(previous_);
        if (host_) ::RegDeleteTreeW(HKEY_CURRENT_USER, host_->window.settingsKey.c_str());
    }
    void Start(ToolHostConfig config) {
        ASSERT_TRUE(StartHost(config, L"browser", 60000)) << "no web view";
        // The page's own script has run once its message list exists.
        ASSERT_TRUE(Pump([&] { return Eval(L"Array.isArray(window.__got)") == L"true"; }, 30000));
        // The first frame reveals the window and sends the launch message; what the test asks comes after.
        ASSERT_TRUE(Pump([&] { return Revealed(*host_) && Count() >= 1; }, 30000));
    }
    // The script's value as JSON ("null" when it failed or took too long).
    std::wstring Eval(const std::wstring& script, DWORD timeoutMs = 15000) {
        struct Slot {
            bool done = false;
            std::wstring json = L"null";
        } slot;
        auto done = [](void* context, HRESULT result, const wchar_t* json) {
            auto* s = static_cast<Slot*>(context);
            s->done = true;
            if (SUCCEEDED(result) && json) s->json = json;
        };
        if (FAILED(host_->page.webview->ExecuteScript(script.c_str(), done, &slot))) return L"null";
        Pump([&] { return slot.done; }, timeoutMs);
        if (!slot.done) ADD_FAILURE() << "script did not finish: " << Narrow(script);
        return slot.json;
    }
    int Count() { return _wtoi(Eval(L"window.__got.length").c_str()); }
    // The page posts text; the next message the page receives, as JSON.stringify shows it (a JSON text).
    std::string PageAsks(const std::wstring& text, DWORD timeoutMs = 10000) {
        const int before = Count();
        Eval(L"chrome.webview.postMessage(" + std::wstring(ScriptLiteralForTest(text)) + L")");
        if (!Pump([&] { return Count() > before; }, timeoutMs)) return "<no answer>";
        // The stringified answer, itself as a JSON string: unwrap it with the page's own parser.
        return Narrow(Eval(L"window.__got[" + std::to_wstring(before) + L"]"));
    }
    static std::wstring ScriptLiteralForTest(const std::wstring& text) {
        std::wstring out = L"\"";
        for (wchar_t c : text) {
            if (c == L'"' || c == L'\\') out += L'\\';
            out += c;
        }
        return out + L"\"";
    }
    // What the page received, compared with the wire text the host must have sent: the page got an object
    // whose JSON.stringify is the compact text again, which Eval then quotes as a JSON string.
    static std::string Quoted(const std::string& wire) {
        std::string out = "\"";
        for (char c : wire) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    ShellOpener previous_ = nullptr;
};

TEST_F(BridgeBrowser, TitleGlobalsLaunchMessageAndTheFirstFrameReveal) {
    ToolHostConfig config = BaseConfig();
    config.commandLine = L"--open \"C:\\dir\\a \"\"q\"\".txt\" 中文 \\\\server";
    Start(config);
    EXPECT_EQ(host_->window.windowTitle, L"Bridge · 测试页");
    wchar_t title[128] = {};
    ::GetWindowTextW(host_->window.mainWindow, title, 128);
    EXPECT_STREQ(title, L"Bridge · 测试页");
    EXPECT_EQ(Eval(L"window.__toolExeName"), L"\"Bridge.exe\"");
    EXPECT_EQ(
        Eval(L"window.__toolLaunchArgs===" +
             std::wstring(
                 L"\"--open \\\"C:\\\\dir\\\\a \\\"\\\"q\\\"\\\".txt\\\" \\u4e2d\\u6587 \\\\\\\\server\"")),
        L"true");
    EXPECT_EQ(Eval(L"window.__toolLaunchArgs"),
              L"\"--open \\\"C:\\\\dir\\\\a \\\"\\\"q\\\"\\\".txt\\\" 中文 \\\\\\\\server\"");
    // Neither time-out can show the window within this test: only the page's first frame does.
    EXPECT_TRUE(Revealed(*host_) && ::IsWindowVisible(host_->window.mainWindow));
    EXPECT_EQ(Narrow(Eval(L"window.__got[0]")),
              Quoted("{\"type\":\"launch\",\"args\":\"--open \\\"C:\\\\dir\\\\a \\\"\\\"q\\\"\\\".txt\\\" "
                     "中文 \\\\\\\\server\"}"));
    // The page's style sheet came from the page folder beside index.html.
    EXPECT_EQ(Eval(L"location.href"), L"\"https://app.local/index.html\"");
}

struct BrowserCase {
    const char* name;
    std::wstring message;
    std::string answer;  // the wire text the page must have received
};

TEST_F(BridgeBrowser, BridgeBothWaysThroughTheRealPage) {
    ToolHostConfig config = BaseConfig();
    config.nativeHook = &EchoHook;
    Start(config);
    TempFolder folder(L"djmapb");
    const BrowserCase cases[] = {
        {"run with escapes",
         L"{\"type\":\"run\",\"id\":\"r1\",\"args\":\"a\\tb\\\"c\\\\d\\u0001e中\",\"lane\":\"control\","
         L"\"timeoutMs\":0}",
         "{\"type\":\"result\",\"id\":\"r1\",\"code\":0,\"out\":\"a\\tb\\\"c\\\\d\\u0001e中\"}"},
        {"query run",
         L"{\"type\":\"run\",\"id\":\"r2\",\"args\":\"x\\ny\\r\",\"lane\":\"query\",\"timeoutMs\":100000}",
         "{\"type\":\"result\",\"id\":\"r2\",\"code\":0,\"out\":\"x\\ny\\r\"}"},
        {"winpref", L"{\"op\":\"get\",\"type\":\"winpref\",\"id\":\"w\"}",
         "{\"type\":\"action\",\"id\":\"w\",\"ok\":true,\"saveSize\":true,\"savePos\":true}"},
        {"openUrl refused", L"{\"url\":\"file:///C:/x\",\"type\":\"openUrl\",\"id\":\"u\"}",
         "{\"type\":\"action\",\"id\":\"u\",\"ok\":false}"},
        {"clipboard write", L"{\"op\":\"write\",\"text\":\"剪贴\\t板\",\"type\":\"clipboard\",\"id\":\"c1\"}",
         "{\"type\":\"clipboard\",\"id\":\"c1\",\"ok\":true,\"text\":\"\"}"},
        {"clipboard read", L"{\"op\":\"read\",\"type\":\"clipboard\",\"id\":\"c2\"}",
         "{\"type\":\"clipboard\",\"id\":\"c2\",\"ok\":true,\"text\":\"剪贴\\t板\"}"},
        {"mapFolder missing", L"{\"path\":\"C:\\\\no\\\\such\",\"type\":\"mapFolder\",\"id\":\"m\"}",
         "{\"type\":\"result\",\"id\":\"m\",\"ok\":false,\"message\":\"路径不存在\"}"},
    };
    for (const auto& c : cases) EXPECT_EQ(PageAsks(c.message), Quoted(c.answer)) << c.name;
    // "Run" is not a run: nothing comes back.
    const int before = Count();
    Eval(L"chrome.webview.postMessage('{\"type\":\"Run\",\"id\":\"x\",\"args\":\"a\"}')");
    Pump([] { return false; }, 500);
    EXPECT_EQ(Count(), before);
}

TEST_F(BridgeBrowser, LargeStateAnswerReachesThePageWholeAndParses) {
    ToolHostConfig config = BaseConfig();
    config.nativeHook = &EchoHook;
    config.nativeHookWhole = &LargeStateHook;
    Start(config);
    const int before = Count();
    Eval(
        L"chrome.webview.postMessage(JSON.stringify({type:'run',id:'big',args:'--ui "
        L"state',lane:'control',timeoutMs:0}))");
    ASSERT_TRUE(Pump([&] { return Count() > before; }, 60000));
    ASSERT_EQ(Eval(L"typeof window.__byId.big"), L"\"object\"") << Narrow(Eval(
        L"window.__got.slice(" + std::to_wstring(before) + L").map(function(t){return t.slice(0,200);})"));
    const std::wstring whole = LargeStateJson();
    ASSERT_GT(whole.size(), 5000000u);  // twenty times the fixed buffer of old
    EXPECT_EQ(Eval(L"window.__byId.big.out.length"), std::to_wstring(whole.size()));
    EXPECT_EQ(Eval(L"window.__byId.big.out===" + ScriptLiteralForTest(whole)), L"true");
    EXPECT_EQ(
        Eval(L"(function(){var d=window.__byId.big;var s=JSON.parse(d.out);return [d.code,s.notes.length,"
             L"s.notes[4999].id,s.notes[4999].body.length,s.notes[0].body.slice(1000)];})()"),
        L"[0,5000,\"n4999\",1009,\"\\n\\\"q\\\"\\t0\"]");
}

TEST_F(BridgeBrowser, RealReloadKeysDoNotReloadWhileOtherKeysReachThePage) {
    Start(BaseConfig());
    HWND child = host_->page.controller->ChildWindow();
    ASSERT_NE(child, nullptr);
    ::SetForegroundWindow(host_->window.mainWindow);
    ::SetFocus(child);
    EXPECT_EQ(Eval(L"window.__marker=42;document.getElementById('k').focus();window.__keys=[];1"), L"1");
    Tap(VK_F5);
    Tap('R', {VK_CONTROL});
    Tap('R', {VK_CONTROL, VK_SHIFT});
    Tap('B');
    ASSERT_TRUE(Pump([&] { return Eval(L"window.__keys.indexOf('b')>=0") == L"true"; }, 10000))
        << Narrow(Eval(L"window.__keys")) << "; in front: " << ForegroundClass();
    Pump([] { return false; }, 1500);  // a reload would have replaced the document by now
    EXPECT_EQ(Eval(L"window.__marker"), L"42");
    EXPECT_EQ(Eval(L"document.getElementById('k').value"), L"\"b\"");
    const std::wstring keys = Eval(L"window.__keys");
    EXPECT_EQ(keys.find(L"F5"), std::wstring::npos) << Narrow(keys);
    EXPECT_EQ(keys.find(L"\"r\""), std::wstring::npos) << Narrow(keys);
    EXPECT_EQ(keys.find(L"\"R\""), std::wstring::npos) << Narrow(keys);
}

}  // namespace
}  // namespace dj::test
