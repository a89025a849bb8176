// The bridge inside a whole host, with the scripted backend playing the page: every command's answer
// byte for byte, the document scripts, the navigation fallbacks, folder mapping, the clipboard, window
// preferences in the registry, the opening seam, dropped files, launch messages and engine events.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <shobjidl.h>

#include <string>
#include <thread>
#include <vector>

#include "bridge_fixture.h"
#include "host/bridge/bridge.h"
#include "host/bridge/bridge_shell.h"
#include "host/page/page.h"
#include "support/temp_folder.h"
#include "web/page_kit.h"
#include "webview/scripted/scripted_page.h"

namespace dj::test {
namespace {

// The opening seam: what would have been opened, and what the system is made to answer.
struct Opened {
    std::wstring verb, file, parameters, directory;
};
std::vector<Opened> g_opened;
bool g_openAnswer = true;
bool RecordOpen(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                const wchar_t* directory) {
    g_opened.push_back(
        {verb ? verb : L"", file ? file : L"", parameters ? parameters : L"", directory ? directory : L""});
    return g_openAnswer;
}

std::vector<std::wstring> g_handled;
void RecordHandled(void*, const wchar_t* message) {
    g_handled.emplace_back(message);
}

class BridgeHost : public BridgeFixture {
  protected:
    void SetUp() override {
        g_opened.clear();
        g_openAnswer = true;
        g_handled.clear();
        previousOpener_ = SetShellOpener(&RecordOpen);
    }
    void TearDown() override {
        BridgeFixture::TearDown();
        SetShellOpener(previousOpener_);
        if (host_) ::RegDeleteTreeW(HKEY_CURRENT_USER, host_->window.settingsKey.c_str());
    }
    void Start(ToolHostConfig config = BaseConfig()) {
        config.nativeHook = &EchoHook;
        config.messageHandler = &RecordHandled;
        ASSERT_TRUE(StartHost(config));
        page_ = webview::scripted::PageOf(*host_->page.webview);
        ASSERT_NE(page_, nullptr);
    }
    size_t Posted() const { return page_->PostedMessages().size(); }
    // The page sends text; the answers that came within the time, in order.
    std::vector<std::wstring> Send(const std::wstring& text, size_t answers = 1, DWORD timeoutMs = 5000) {
        const size_t before = Posted();
        page_->PostString(text);
        Pump([&] { return Posted() >= before + answers; }, timeoutMs);
        Pump([] { return false; }, answers == 0 ? 200 : 0);
        std::vector<std::wstring> out;
        const auto posted = page_->PostedMessages();
        for (size_t i = before; i < posted.size(); ++i) out.push_back(posted[i].text);
        return out;
    }
    std::wstring Answer(const std::wstring& text) {
        const auto answers = Send(text);
        return answers.empty() ? L"<no answer>" : answers.front();
    }

    webview::scripted::Page* page_ = nullptr;
    ShellOpener previousOpener_ = nullptr;
};

TEST_F(BridgeHost, DocumentScriptsAreTheGlobalsWithTheKitThenTheFirstFrameScript) {
    ToolHostConfig config = BaseConfig();
    config.commandLine = L"--open \"C:\\a b\\x.txt\" 中文";
    Start(config);
    const auto scripts = page_->DocumentScripts();
    ASSERT_EQ(scripts.size(), 2u);
    const std::string kit(PageKitScript());
    EXPECT_EQ(
        Narrow(scripts[0]),
        "window.__toolExeName=\"Bridge.exe\";window.__toolLaunchArgs=\"--open \\\"C:\\\\a b\\\\x.txt\\\" "
        "\\u4e2d\\u6587\";" +
            kit);
    EXPECT_EQ(scripts[1], std::wstring(kFirstFrameScript.begin(), kFirstFrameScript.end()));
    EXPECT_EQ(host_->window.windowTitle, L"Bridge · 测试页");
    EXPECT_EQ(host_->page.cliName, L"Bridge.exe");
    const auto settings = host_->page.webview->GetSettings();
    EXPECT_FALSE(settings.areDefaultContextMenusEnabled);
    EXPECT_FALSE(settings.isStatusBarEnabled);
    EXPECT_FALSE(settings.areDevToolsEnabled);
    EXPECT_TRUE(settings.isScriptEnabled);
    EXPECT_TRUE(settings.isZoomControlEnabled);
}

struct WireCase {
    const char* name;
    std::wstring message;
    std::wstring answer;
};

TEST_F(BridgeHost, AnswersByteForByte) {
    Start();
    test::TempFolder folder(L"djmap");
    const WireCase cases[] = {
        {"winpref get", L"{\"op\":\"get\",\"type\":\"winpref\",\"id\":\"w1\"}",
         L"{\"type\":\"action\",\"id\":\"w1\",\"ok\":true,\"saveSize\":true,\"savePos\":true}"},
        {"openUrl https", L"{\"url\":\"https://example.com/a?b\",\"type\":\"openUrl\",\"id\":\"u1\"}",
         L"{\"type\":\"action\",\"id\":\"u1\",\"ok\":true}"},
        {"openUrl ftp refused", L"{\"url\":\"ftp://example.com\",\"type\":\"openUrl\",\"id\":\"u2\"}",
         L"{\"type\":\"action\",\"id\":\"u2\",\"ok\":false}"},
        {"openUrl mailto refused", L"{\"url\":\"mailto:a@b.c\",\"type\":\"openUrl\",\"id\":\"u3\"}",
         L"{\"type\":\"action\",\"id\":\"u3\",\"ok\":false}"},
        {"openPath empty", L"{\"path\":\"\",\"type\":\"openPath\",\"id\":\"p1\"}",
         L"{\"type\":\"action\",\"id\":\"p1\",\"ok\":false}"},
        {"no id still answered", L"{\"op\":\"get\",\"type\":\"winpref\"}",
         L"{\"type\":\"action\",\"id\":\"\",\"ok\":true,\"saveSize\":true,\"savePos\":true}"},
        {"mapFolder empty", L"{\"path\":\"\",\"type\":\"mapFolder\",\"id\":\"m0\"}",
         L"{\"type\":\"result\",\"id\":\"m0\",\"ok\":false,\"message\":\"路径为空\"}"},
        {"mapFolder missing",
         L"{\"path\":\"C:\\\\no\\\\such\\\\folder\",\"type\":\"mapFolder\",\"id\":\"m1\"}",
         L"{\"type\":\"result\",\"id\":\"m1\",\"ok\":false,\"message\":\"路径不存在\"}"},
        {"run: tab, quote, backslash and a control character",
         L"{\"type\":\"run\",\"id\":\"r\\\"1\",\"args\":\"a\\tb\\\"c\\\\d\\u0001e中\",\"lane\":\"control\","
         L"\"timeoutMs\":0}",
         L"{\"type\":\"result\",\"id\":\"r\\\"1\",\"code\":0,\"out\":\"a\\tb\\\"c\\\\d\\u0001e中\"}"},
        {"run on the query lane",
         L"{\"type\":\"run\",\"id\":\"q\",\"args\":\"x\\ny\",\"lane\":\"query\",\"timeoutMs\":5000}",
         L"{\"type\":\"result\",\"id\":\"q\",\"code\":0,\"out\":\"x\\ny\"}"},
    };
    for (const auto& c : cases) EXPECT_EQ(Narrow(Answer(c.message)), Narrow(c.answer)) << c.name;
    // Only the two web addresses were handed on, capitals in the scheme included.
    EXPECT_EQ(Narrow(Answer(L"{\"url\":\"HTTPS://X.Y\",\"type\":\"openUrl\",\"id\":\"u4\"}")),
              "{\"type\":\"action\",\"id\":\"u4\",\"ok\":true}");
    ASSERT_EQ(g_opened.size(), 2u);
    EXPECT_EQ(g_opened[0].verb, L"open");
    EXPECT_EQ(g_opened[0].file, L"https://example.com/a?b");
    EXPECT_EQ(g_opened[1].file, L"HTTPS://X.Y");
    // An opener that fails answers ok false.
    g_openAnswer = false;
    EXPECT_EQ(Narrow(Answer(L"{\"path\":\"C:\\\\x.txt\",\"type\":\"openPath\",\"id\":\"p2\"}")),
              "{\"type\":\"action\",\"id\":\"p2\",\"ok\":false}");
    EXPECT_EQ(g_opened.back().file, L"C:\\x.txt");
}

TEST_F(BridgeHost, CapitalRunIsNoRunAndUnknownTypesGoToTheHandler) {
    Start();
    const std::wstring run = L"{\"type\":\"Run\",\"id\":\"x\",\"args\":\"a\"}";
    EXPECT_TRUE(Send(run, 0).empty());
    EXPECT_TRUE(Send(L"{\"type\":\"cancel\",\"id\":\"nothing\"}", 0).empty());
    EXPECT_TRUE(Send(L"hello", 0).empty());
    ASSERT_EQ(g_handled.size(), 2u);
    EXPECT_EQ(g_handled[0], run);
    EXPECT_EQ(g_handled[1], L"hello");
}

TEST_F(BridgeHost, MapFolderKeysFollowTheFolderWhateverItsLetterCase) {
    Start();
    test::TempFolder folder(L"djmap");
    test::TempFolder other(L"djmap");
    ASSERT_TRUE(test::WriteFileBytes(folder.Child(L"pic.png"), "x"));
    auto map = [&](const std::wstring& path, const wchar_t* id) {
        std::wstring escaped;
        for (wchar_t c : path) {
            if (c == L'\\') escaped += L'\\';
            escaped += c;
        }
        return Narrow(
            Answer(L"{\"path\":\"" + escaped + L"\",\"type\":\"mapFolder\",\"id\":\"" + id + L"\"}"));
    };
    std::wstring upper = folder.Path();
    ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    const std::string first =
        "{\"type\":\"result\",\"id\":\"a\",\"ok\":true,\"host\":\"media.local\",\"baseUrl\":\"https://"
        "media.local/1/\"}";
    EXPECT_EQ(map(folder.Path() + L"\\", L"a"), first);
    EXPECT_EQ(map(upper, L"b"),
              "{\"type\":\"result\",\"id\":\"b\",\"ok\":true,\"host\":\"media.local\",\"baseUrl\":\"https://"
              "media.local/1/\"}");
    EXPECT_EQ(map(folder.Child(L"pic.png"), L"c"),
              "{\"type\":\"result\",\"id\":\"c\",\"ok\":true,\"host\":\"media.local\",\"baseUrl\":\"https://"
              "media.local/1/\"}");
    EXPECT_EQ(map(other.Path(), L"d"),
              "{\"type\":\"result\",\"id\":\"d\",\"ok\":true,\"host\":\"media.local\",\"baseUrl\":\"https://"
              "media.local/2/\"}");
    EXPECT_EQ(host_->media.folderKeyCounter, 2);
    // The page loads below the base URL at once; an unmapped key is not found.
    const auto served = page_->Request(L"https://media.local/1/pic.png");
    EXPECT_TRUE(served.answered);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, "x");
    EXPECT_EQ(page_->Request(L"https://media.local/3/pic.png").status, 404);
    ASSERT_EQ(host_->media.mappedFolders.size(), 2u);
    EXPECT_EQ(host_->media.mappedFolders[L"1"], folder.Path());  // the letter case the page first gave
    EXPECT_EQ(host_->media.mappedFolders[L"2"], other.Path());
}

TEST_F(BridgeHost, ClipboardRoundTripThroughTheSystemClipboard) {
    Start();
    const std::wstring text = L"line\ttab \"q\" 中文";
    EXPECT_EQ(Narrow(Answer(L"{\"op\":\"write\",\"text\":\"line\\ttab \\\"q\\\" "
                            L"中文\",\"type\":\"clipboard\",\"id\":\"c1\"}")),
              "{\"type\":\"clipboard\",\"id\":\"c1\",\"ok\":true,\"text\":\"\"}");
    // What another program would read.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    const std::wstring seen = data ? static_cast<const wchar_t*>(::GlobalLock(data)) : L"";
    if (data) ::GlobalUnlock(data);
    ::CloseClipboard();
    EXPECT_EQ(seen, text);
    EXPECT_EQ(Narrow(Answer(L"{\"op\":\"read\",\"type\":\"clipboard\",\"id\":\"c2\"}")),
              "{\"type\":\"clipboard\",\"id\":\"c2\",\"ok\":true,\"text\":\"line\\ttab \\\"q\\\" 中文\"}");
    // Held by someone else for all ten attempts: a write fails, a read answers ok with no text.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    EXPECT_EQ(Narrow(Answer(L"{\"op\":\"write\",\"text\":\"x\",\"type\":\"clipboard\",\"id\":\"c3\"}")),
              "{\"type\":\"clipboard\",\"id\":\"c3\",\"ok\":false,\"text\":\"\"}");
    EXPECT_EQ(Narrow(Answer(L"{\"op\":\"read\",\"type\":\"clipboard\",\"id\":\"c4\"}")),
              "{\"type\":\"clipboard\",\"id\":\"c4\",\"ok\":true,\"text\":\"\"}");
    ::CloseClipboard();
}

DWORD ReadDword(const std::wstring& key, const wchar_t* name) {
    DWORD value = 0xFFFF, size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 0xFFFF;
    return value;
}

TEST_F(BridgeHost, WindowPreferencesPersistInTheRegistry) {
    Start();
    EXPECT_EQ(Narrow(Answer(L"{\"op\":\"set\",\"saveSize\":false,\"type\":\"winpref\",\"id\":\"w\"}")),
              "{\"type\":\"action\",\"id\":\"w\",\"ok\":true,\"saveSize\":false,\"savePos\":true}");
    EXPECT_EQ(ReadDword(host_->window.settingsKey, L"SaveWinSize"), 0u);
    EXPECT_EQ(ReadDword(host_->window.settingsKey, L"SaveWinPos"), 1u);
    EXPECT_FALSE(host_->window.saveSize);
    EXPECT_EQ(
        Narrow(Answer(
            L"{\"op\":\"set\",\"saveSize\":true,\"savePos\": false,\"type\":\"winpref\",\"id\":\"w\"}")),
        "{\"type\":\"action\",\"id\":\"w\",\"ok\":true,\"saveSize\":true,\"savePos\":false}");
    EXPECT_EQ(ReadDword(host_->window.settingsKey, L"SaveWinSize"), 1u);
    EXPECT_EQ(ReadDword(host_->window.settingsKey, L"SaveWinPos"), 0u);
    // "get" reads the switches without writing.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, host_->window.settingsKey.c_str());
    EXPECT_EQ(Narrow(Answer(L"{\"op\":\"get\",\"saveSize\":false,\"type\":\"winpref\",\"id\":\"w\"}")),
              "{\"type\":\"action\",\"id\":\"w\",\"ok\":true,\"saveSize\":true,\"savePos\":false}");
    EXPECT_EQ(ReadDword(host_->window.settingsKey, L"SaveWinSize"), 0xFFFFu);
}

TEST_F(BridgeHost, RelaunchAdminAsksForElevationAndClosesOnlyWhenItStarted) {
    ToolHostConfig config = BaseConfig();
    config.commandLine = L"--from-launch";
    Start(config);
    g_openAnswer = false;
    EXPECT_EQ(Narrow(Answer(L"{\"type\":\"relaunchAdmin\",\"id\":\"mine\"}")),
              "{\"type\":\"action\",\"id\":\"relaunchAdmin\",\"ok\":false}");
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].verb, L"runas");
    wchar_t exe[260] = {};
    ::GetModuleFileNameW(nullptr, exe, 260);
    EXPECT_EQ(g_opened[0].file, exe);
    EXPECT_EQ(g_opened[0].parameters, L"--from-launch");
    EXPECT_EQ(g_opened[0].directory, host_->window.exeFolder);
    g_openAnswer = true;
    EXPECT_EQ(Narrow(Answer(L"{\"args\":\"--x \\\"y\\\"\",\"type\":\"relaunchAdmin\",\"id\":\"r\"}")),
              "{\"type\":\"action\",\"id\":\"relaunchAdmin\",\"ok\":true}");
    EXPECT_EQ(g_opened[1].parameters, L"--x \"y\"");
}

TEST_F(BridgeHost, LaunchMessageOnceOnTheFirstFrameAndAgainWhenForced) {
    ToolHostConfig config = BaseConfig();
    config.commandLine = L"a \"b\" \\ 中";
    Start(config);
    const std::string launch = "{\"type\":\"launch\",\"args\":\"a \\\"b\\\" \\\\ 中\"}";
    // The first frame also reveals the window, which tells the page with the string "__hostShown".
    auto jsonAnswers = [&](const std::vector<std::wstring>& texts, size_t from) {
        std::vector<std::wstring> out;
        const auto posted = page_->PostedMessages();
        for (size_t i = from; i < posted.size(); ++i)
            if (posted[i].asJson) out.push_back(posted[i].text);
        (void)texts;
        return out;
    };
    size_t mark = Posted();
    auto answers = jsonAnswers(Send(L"__firstFrame"), mark);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Narrow(answers[0]), launch);
    mark = Posted();
    EXPECT_TRUE(jsonAnswers(Send(L"__firstFrame", 0), mark).empty());
    const size_t before = Posted();
    SendLaunchMessage(*host_, true);
    ASSERT_EQ(Posted(), before + 1);
    EXPECT_EQ(Narrow(page_->PostedMessages().back().text), launch);
}

TEST_F(BridgeHost, DroppedFilesFromThePageAndFromTheWindow) {
    Start();
    const size_t before = Posted();
    page_->PostJson(L"{\"type\":\"dropFiles\"}", {L"C:\\a.txt", L"D:\\中 \"q\".md"});
    ASSERT_TRUE(Pump([&] { return Posted() > before; }, 5000));
    EXPECT_EQ(Narrow(page_->PostedMessages().back().text),
              "{\"type\":\"drop\",\"paths\":[\"C:\\\\a.txt\",\"D:\\\\中 \\\"q\\\".md\"]}");
    // An object message without files, or of another type, answers nothing.
    page_->PostJson(L"{\"type\":\"dropFiles\"}", {});
    page_->PostJson(L"{\"type\":\"other\"}", {L"C:\\b.txt"});
    Pump([] { return false; }, 200);
    EXPECT_EQ(Posted(), before + 1);

    // WM_DROPFILES on the window's ring: zero files still answer, with an empty list.
    for (const std::vector<std::wstring>& files :
         {std::vector<std::wstring>{}, std::vector<std::wstring>{L"C:\\x y.txt", L"C:\\z"}}) {
        std::wstring list;
        for (const auto& f : files) list += f + L'\0';
        list += L'\0';
        if (files.empty()) list += L'\0';  // the shell ends an empty list with two NULs as well
        HGLOBAL memory =
            ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
        auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
        ::GlobalUnlock(memory);
        const size_t count = Posted();
        ::SendMessageW(host_->window.mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
        ASSERT_EQ(Posted(), count + 1);
        EXPECT_EQ(Narrow(page_->PostedMessages().back().text),
                  files.empty() ? "{\"type\":\"drop\",\"paths\":[]}"
                                : "{\"type\":\"drop\",\"paths\":[\"C:\\\\x y.txt\",\"C:\\\\z\"]}");
    }
}

TEST_F(BridgeHost, EngineEventsReachThePageUnchanged) {
    Start();
    const size_t before = Posted();
    EXPECT_TRUE(HostEventSink(host_, L"{\"type\":\"deskjotter\",\"event\":\"changed\"}"));
    std::thread([this] { HostEventSink(host_, L"{\"type\":\"deskjotter\",\"event\":\"show\"}"); }).join();
    ASSERT_TRUE(Pump([&] { return Posted() >= before + 2; }, 5000));
    const auto posted = page_->PostedMessages();
    EXPECT_TRUE(posted[before].asJson);
    EXPECT_EQ(posted[before].text, L"{\"type\":\"deskjotter\",\"event\":\"changed\"}");
    EXPECT_EQ(posted[before + 1].text, L"{\"type\":\"deskjotter\",\"event\":\"show\"}");
    EXPECT_FALSE(HostEventSink(nullptr, L"{}"));
}

TEST_F(BridgeHost, AcceleratorRuleKeepsReloadKeysFromThePage) {
    Start();
    HWND child = host_->page.controller->ChildWindow();
    ASSERT_NE(child, nullptr);
    auto press = [&](UINT vk, bool ctrl) {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        ::SetKeyboardState(keys);
        ::SendMessageW(child, WM_KEYDOWN, vk, 1);
        ::SendMessageW(child, WM_KEYUP, vk, 0xC0000001);
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
        Pump([] { return false; }, 50);
    };
    press(VK_F5, false);
    press('R', true);
    press(VK_F5, true);
    press('A', false);
    press(VK_F4, false);
    const auto log = page_->InputLog();
    for (const auto& line : log) EXPECT_NE(line, L"reload");
    bool sawA = false, sawF4 = false;
    for (const auto& line : log) {
        sawA |= line == L"keydown 65";
        sawF4 |= line == L"keydown 115";
        EXPECT_NE(line, L"keydown 116") << "F5 reached the page";
    }
    EXPECT_TRUE(sawA);
    EXPECT_TRUE(sawF4);
}

// This test thread has no COM apartment (the program's host thread gets one from OleInitialize), so the
// dialog cannot be created: every mode answers as a cancelled pick, without blocking the page.
TEST_F(BridgeHost, PickDialogThatCannotBeCreatedAnswersCancelWithNoPaths) {
    Start();
    IUnknown* probe = nullptr;
    const HRESULT made = ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                            reinterpret_cast<void**>(&probe));
    if (SUCCEEDED(made)) {
        probe->Release();
        GTEST_SKIP() << "COM is initialised on this thread: the dialog would open";
    }
    for (const wchar_t* mode : {L"open", L"save", L"folder", L"multi", L""}) {
        const std::wstring answer =
            Answer(std::wstring(L"{\"type\":\"pick\",\"id\":\"k\",\"mode\":\"") + mode +
                   L"\",\"filter\":\"Text|*.txt\",\"title\":\"选择\",\"defaultName\":\"a.txt\"}");
        EXPECT_EQ(Narrow(answer),
                  "{\"type\":\"pick\",\"id\":\"k\",\"cancel\":true,\"path\":\"\",\"paths\":[]}")
            << Narrow(mode);
    }
}

struct NavigationCase {
    const char* name;
    int pageId;
    bool serveFromFolder;
    bool blockFolder;          // a file stands where the page folder goes
    std::wstring expectedUrl;  // empty: a string document
    std::string bodyContains;
};

TEST_F(BridgeHost, NavigationFallbacks) {
    wchar_t local[MAX_PATH] = {};
    ASSERT_TRUE(
        SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local)));
    const NavigationCase cases[] = {
        {"page folder under the app host", kBridgePageId, true, false, L"https://app.local/index.html",
         "<p id=\"t\">"},
        {"not served from a folder: page as a string with the style inlined", kBridgePageId, false, false,
         L"", "<style id=\"__inlineAppCss\">"},
        {"page folder unwritable: page as a string", kBridgePageId, true, true, L"",
         "<style id=\"__inlineAppCss\">"},
        {"no page: the error page", kMissingPageId, true, false, L"", "资源缺失（RCDATA 100）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolHostConfig config = BaseConfig();
        config.pageResourceId = c.pageId;
        config.servePageFromFolder = c.serveFromFolder;
        ToolHost probe(config);
        const std::wstring toolFolder = std::wstring(local) + L"\\" + probe.window.toolName;
        test::RemoveTree(toolFolder);
        if (c.blockFolder) {
            ASSERT_TRUE(test::WriteFileBytes(toolFolder, "not a folder"));
        }
        Start(config);
        const auto navigations = page_->Navigations();
        ASSERT_EQ(navigations.size(), 1u);
        if (!c.expectedUrl.empty()) {
            EXPECT_EQ(navigations[0], c.expectedUrl);
            EXPECT_EQ(host_->page.webFolder, toolFolder + L"\\web");
        } else {
            EXPECT_NE(navigations[0].rfind(L"https://", 0), std::wstring::npos);
            EXPECT_TRUE(host_->page.webFolder.empty());
        }
        const auto reply = page_->Request(navigations[0]);
        EXPECT_TRUE(reply.answered);
        EXPECT_NE(reply.body.find(c.bodyContains), std::string::npos) << reply.body.substr(0, 300);
        if (c.pageId == kMissingPageId) {
            EXPECT_EQ(reply.body,
                      "<body style='background:#141518;color:#eee;font:14px sans-serif;display:flex;"
                      "align-items:center;justify-content:center'><工具>.html 资源缺失（RCDATA 100）</body>");
        }
        BridgeFixture::TearDown();
        host_ = nullptr;
        test::RemoveTree(toolFolder);
        ::DeleteFileW(toolFolder.c_str());
    }
}

}  // namespace
}  // namespace dj::test
