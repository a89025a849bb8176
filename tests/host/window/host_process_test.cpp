// Window mode as real processes: copies of Deskjotter.exe under names of their own, started, watched and
// ended from outside.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "host/window/tool_host_state.h"
#include "host/window/window.h"
#include "host_process.h"
#include "platform/unique_handle.h"
#include "support/screen_pixels.h"
#include "support/test_paths.h"
#include "webview/browser/browser_processes.h"

namespace dj::test {
namespace {

std::wstring Unique(const wchar_t* stem) {
    return std::wstring(stem) + std::to_wstring(::GetCurrentProcessId() % 100000);
}

// The backend the started copies use (inherited environment); removed again at the end of the test.
class Backend {
  public:
    explicit Backend(const wchar_t* name) { ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", name); }
    ~Backend() {
        ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", nullptr);
        ::SetEnvironmentVariableW(L"DESKJOTTER_BROWSER", nullptr);
    }
};

RECT WindowRectOf(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

DWORD SettingOf(const std::wstring& key, const wchar_t* name) {
    DWORD value = 0xFFFFFFFF, size = sizeof(value);
    ::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// The class of the top-level window that the screen shows at the point: who covers a point that failed.
std::string ClassOfWindowAt(POINT point) {
    const HWND top = ::GetAncestor(::WindowFromPoint(point), GA_ROOT);
    wchar_t name[128] = {};
    if (top) ::GetClassNameW(top, name, 128);
    char narrow[256] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, name, -1, narrow, sizeof narrow, nullptr, nullptr);
    return top ? narrow : "no window";
}

BOOL CALLBACK CollectText(HWND window, LPARAM context) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    if (_wcsicmp(name, L"Static") == 0) {
        wchar_t text[512] = {};
        ::GetWindowTextW(window, text, 512);
        if (*text) *reinterpret_cast<std::wstring*>(context) += text;
    }
    return TRUE;
}

// Window mode with the browser: one main window of the default size, centred, revealed by the page's first
// frame, with the ring in the theme colour around the web view's child window; the tray's exit ends the
// process with 0 and leaves no browser behind.
TEST(HostProcess, WindowModeShowsTheFramedWindowAndTheTrayExitEndsIt) {
    Backend backend(L"browser");
    HostProcess app(Unique(L"DjRing"));
    ASSERT_TRUE(app.Copied());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.WaitForVisible(40000));
    HWND window = app.WaitForWindow();
    const RECT rect = WindowRectOf(window);
    EXPECT_EQ(rect.right - rect.left, 820);
    EXPECT_EQ(rect.bottom - rect.top, 560);
    EXPECT_EQ(rect.left, (::GetSystemMetrics(SM_CXSCREEN) - 820) / 2);
    EXPECT_EQ(rect.top, (::GetSystemMetrics(SM_CYSCREEN) - 560) / 2);
    // The splash is gone once the window shows. Wine has no cloaking, so from outside the window can look
    // visible a little before its reveal; the splash must then be gone within moments.
    const ULONGLONG splashEnd = ::GetTickCount64() + 10000;
    while (FindProcessWindow(app.ProcessId(), app.ClassName() + L".Splash", true) &&
           ::GetTickCount64() < splashEnd)
        ::Sleep(20);
    EXPECT_EQ(FindProcessWindow(app.ProcessId(), app.ClassName() + L".Splash", true), nullptr);

    // The web view's window covers the client area inside the 6-pixel ring once the controller is there (on
    // a loaded machine the browser may take longer than the reveal time-out).
    HWND child = nullptr;
    RECT inner{};
    const ULONGLONG boundsEnd = ::GetTickCount64() + 40000;
    do {
        child = ::GetWindow(window, GW_CHILD);
        if (child) inner = WindowRectOf(child);
        if (child && inner.left - rect.left == 6) break;
        ::Sleep(50);
    } while (::GetTickCount64() < boundsEnd);
    ASSERT_TRUE(child);
    EXPECT_EQ(inner.left - rect.left, 6);
    EXPECT_EQ(inner.top - rect.top, 6);
    EXPECT_EQ(rect.right - inner.right, 6);
    EXPECT_EQ(rect.bottom - inner.bottom, 6);
    // Other suites share the desktop: a window of theirs can pass over the ring for a moment, or leave its
    // pixels there until this window repaints. The screen is read again, with the window raised again,
    // until the ring shows or time is up.
    const POINT ringPoints[] = {POINT{0, 0},   POINT{5, 280},   POINT{814, 280},
                                POINT{410, 2}, POINT{410, 557}, POINT{819, 559}};
    COLORREF seen[std::size(ringPoints)] = {};
    const ULONGLONG ringEnd = ::GetTickCount64() + 15000;
    for (;;) {
        ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::Sleep(300);
        bool all = true;
        for (size_t i = 0; i < std::size(ringPoints); ++i) {
            seen[i] = ScreenPixel(rect.left + ringPoints[i].x, rect.top + ringPoints[i].y);
            all = all && seen[i] == 0x181514u;
        }
        if (all || ::GetTickCount64() > ringEnd) break;
    }
    for (size_t i = 0; i < std::size(ringPoints); ++i) {
        const POINT at{rect.left + ringPoints[i].x, rect.top + ringPoints[i].y};
        EXPECT_EQ(seen[i], 0x181514u)
            << ringPoints[i].x << "," << ringPoints[i].y << " where the screen shows " << ClassOfWindowAt(at);
    }

    const ULONGLONG start = ::GetTickCount64();
    ASSERT_TRUE(::PostMessageW(window, WM_HOST_EXIT, 0, 0));
    DWORD code = 1234;
    ASSERT_TRUE(app.WaitForExit(20000, &code));
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    EXPECT_EQ(code, 0u);
    std::printf("[ measured ] tray exit to process end: %llu ms\n", elapsed);
    EXPECT_EQ(SettingOf(app.SettingsKey(), L"WinW"), 820u);
    EXPECT_EQ(SettingOf(app.SettingsKey(), L"WinH"), 560u);
    EXPECT_EQ(SettingOf(app.SettingsKey(), L"ZoomPermille"), 1000u);
    // No browser of this copy is left running.
    const ULONGLONG end = ::GetTickCount64() + 10000;
    while (!webview::ListBrowserProcesses(app.DataFolder()).empty() && ::GetTickCount64() < end) ::Sleep(100);
    EXPECT_TRUE(webview::ListBrowserProcesses(app.DataFolder()).empty());
}

// A browser that cannot be used: the window shows, the error box names what is missing, closing the box
// ends the program with 0, and no browser it started is left. The relay program stands where Edge stands
// (the Windows road) and fails as a browser can.
struct UnusableBrowser {
    const wchar_t* name;
    std::wstring browser;      // DESKJOTTER_BROWSER
    const wchar_t* behaviour;  // the relay's DJ_RELAY_BEHAVIOUR
    DWORD boxWithinMs;         // the layer's time-out for a first answer is 45 s
};

std::wstring RelayPath() {
    return BinaryPath(L"tests/webview/webview_browser_relay.exe");
}

DWORD RelayChildOf(DWORD parent) {
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (!snapshot || !::Process32FirstW(snapshot.Get(), &entry)) return 0;
    do {
        if (entry.th32ParentProcessID == parent &&
            ::lstrcmpiW(entry.szExeFile, L"webview_browser_relay.exe") == 0)
            return entry.th32ProcessID;
    } while (::Process32NextW(snapshot.Get(), &entry));
    return 0;
}

void ExpectErrorBoxAndExitZero(const UnusableBrowser& row) {
    SCOPED_TRACE(testing::Message() << row.name);
    Backend backend(L"browser");
    ::SetEnvironmentVariableW(L"DESKJOTTER_BROWSER", row.browser.c_str());
    ::SetEnvironmentVariableW(L"DJ_RELAY_BEHAVIOUR", row.behaviour);
    HostProcess app(Unique(L"DjNoBrowser"));
    ASSERT_TRUE(app.Copied());
    const bool started = app.Start();
    ::SetEnvironmentVariableW(L"DJ_RELAY_BEHAVIOUR", nullptr);
    ASSERT_TRUE(started);
    const ULONGLONG startedAt = ::GetTickCount64();
    ASSERT_TRUE(app.WaitForWindow());
    HWND box = nullptr;
    DWORD relay = 0;
    const ULONGLONG end = startedAt + row.boxWithinMs;
    while (!box && ::GetTickCount64() < end) {
        box = FindProcessWindow(app.ProcessId(), L"#32770", true);
        if (!relay) relay = RelayChildOf(app.ProcessId());
        if (!box) ::Sleep(50);
    }
    ASSERT_TRUE(box) << "no error box";
    std::printf("[ measured ] %ls: the box after %llu ms\n", row.name, ::GetTickCount64() - startedAt);
    HWND window = app.WaitForWindow();
    EXPECT_TRUE(::IsWindowVisible(window)) << "revealed before the box";
    wchar_t caption[256] = {}, title[256] = {};
    ::GetWindowTextW(box, caption, 256);
    ::GetWindowTextW(window, title, 256);
    EXPECT_STREQ(caption, title);
    std::wstring text;
    ::EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
    EXPECT_EQ(text, kNoBrowserMessage);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    DWORD code = 1234;
    ASSERT_TRUE(app.WaitForExit(15000, &code));
    EXPECT_EQ(code, 0u);
    // The silent browser runs until something ends it: here, the job of the program that ended.
    if (std::wstring(row.behaviour) == L"silent") {
        EXPECT_NE(relay, 0u) << "the relay was not seen";
    }
    if (relay) {
        UniqueHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, relay));
        const bool ended = !process || ::WaitForSingleObject(process.Get(), 2000) == WAIT_OBJECT_0;
        EXPECT_TRUE(ended) << "the browser outlived the program";
        if (!ended) ::TerminateProcess(process.Get(), 1);
    }
    EXPECT_TRUE(webview::ListBrowserProcesses(app.DataFolder()).empty());
}

TEST(HostProcess, NoUsableBrowserShowsTheErrorBoxAndEndsWithZero) {
    const UnusableBrowser rows[] = {
        {L"no browser at the named path", L"Z:\\nowhere\\no-browser-here", L"", 20000},
        {L"a browser that ends at once", RelayPath(), L"end", 20000},
    };
    for (const UnusableBrowser& row : rows) ExpectErrorBoxAndExitZero(row);
}

TEST(HostProcess, BrowserThatNeverAnswersShowsTheErrorBoxAfterTheTimeOut) {
    ExpectErrorBoxAndExitZero({L"a browser whose first answer never comes", RelayPath(), L"silent", 90000});
}

// Single instance: a second start hands its command line to the first and ends with 0; the first, hidden by
// an ordinary close, is shown again.
TEST(HostProcess, SecondStartHandsOverAndShowsTheHiddenFirstWindow) {
    Backend backend(L"scripted");
    HostProcess app(Unique(L"DjSingle"));
    ASSERT_TRUE(app.Copied());
    ASSERT_TRUE(app.Start(L"first-args"));  // no leading dash: window mode
    ASSERT_TRUE(app.WaitForVisible(30000));
    HWND window = app.WaitForWindow();
    ::PostMessageW(window, WM_CLOSE, 0, 0);  // an ordinary close only hides
    const ULONGLONG hideEnd = ::GetTickCount64() + 10000;
    while (::IsWindowVisible(window) && ::GetTickCount64() < hideEnd) ::Sleep(20);
    ASSERT_FALSE(::IsWindowVisible(window));

    const ULONGLONG start = ::GetTickCount64();
    HANDLE second = app.StartAnother(L"second \"with quotes\"");
    ASSERT_TRUE(second);
    const DWORD waited = ::WaitForSingleObject(second, 15000);
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    DWORD code = 1234;
    ::GetExitCodeProcess(second, &code);
    ::CloseHandle(second);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(code, 0u);
    EXPECT_LT(elapsed, 2500u);
    std::printf("[ measured ] second start to its end: %llu ms\n", elapsed);
    const ULONGLONG showEnd = ::GetTickCount64() + 5000;
    while (!::IsWindowVisible(window) && ::GetTickCount64() < showEnd) ::Sleep(20);
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(FindProcessWindow(app.ProcessId(), app.ClassName(), false), window) << "still one window";

    ::PostMessageW(window, WM_HOST_EXIT, 0, 0);
    ASSERT_TRUE(app.WaitForExit(15000, &code));
    EXPECT_EQ(code, 0u);
}

// Copies under other names are other tools: each runs beside the other with its own window class, settings
// key and data folder; a file named ".exe" keeps ".exe" as its tool name.
TEST(HostProcess, RenamedCopiesRunBesideEachOther) {
    Backend backend(L"scripted");
    HostProcess first(Unique(L"DjBesideA"));
    HostProcess second(Unique(L"DjBesideB"));
    HostProcess dotExe(L".exe");
    for (HostProcess* app : {&first, &second, &dotExe}) {
        ASSERT_TRUE(app->Copied());
        ASSERT_TRUE(app->Start());
    }
    for (HostProcess* app : {&first, &second, &dotExe}) {
        ASSERT_TRUE(app->WaitForVisible(30000))
            << std::string(app->ToolName().begin(), app->ToolName().end());
        DWORD code = 0;
        EXPECT_FALSE(app->WaitForExit(0, &code)) << "every copy keeps running";
    }
    EXPECT_NE(first.ProcessId(), second.ProcessId());
    for (HostProcess* app : {&first, &second, &dotExe}) {
        EXPECT_NE(::GetFileAttributesW(app->DataFolder().c_str()), INVALID_FILE_ATTRIBUTES);
        ::PostMessageW(app->WaitForWindow(), WM_HOST_EXIT, 0, 0);
    }
    for (HostProcess* app : {&first, &second, &dotExe}) {
        DWORD code = 1234;
        ASSERT_TRUE(app->WaitForExit(15000, &code));
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(SettingOf(app->SettingsKey(), L"WinW"), 820u) << "own settings key";
    }
    EXPECT_EQ(dotExe.ClassName(), L"Skipper.WebView2ToolHost..exe");
}

}  // namespace
}  // namespace dj::test
