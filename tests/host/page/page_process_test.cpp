// The page in a real window-mode process with the browser: the window's title comes from the manager page,
// the page folder holds the page with its icon, and a second start with the same executable leaves the
// page folder's files as they were (same contents, same modification times). That the first frame is what
// reveals the window is shown in the process of the bridge's browser tests, where no time-out can.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <string>

#include "host/window/window.h"
#include "host_process.h"
#include "support/test_paths.h"

namespace dj::test {
namespace {

class BrowserBackend {
  public:
    BrowserBackend() { ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", L"browser"); }
    ~BrowserBackend() { ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", nullptr); }
};

FILETIME WriteTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}
bool Same(FILETIME a, FILETIME b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

std::wstring TitleOf(HWND window) {
    wchar_t title[256] = {};
    ::GetWindowTextW(window, title, 256);
    return title;
}

// Starts the copy, waits for the page to show it, checks the title, and ends it with the tray's exit.
void RunOnce(HostProcess& app, ULONGLONG* revealMs) {
    const ULONGLONG start = ::GetTickCount64();
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.WaitForVisible(40000));
    *revealMs = ::GetTickCount64() - start;
    HWND window = app.WaitForWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TitleOf(window), L"Deskjotter · 便笺管理器");
    ASSERT_TRUE(::PostMessageW(window, WM_HOST_EXIT, 0, 0));
    DWORD code = 1234;
    ASSERT_TRUE(app.WaitForExit(30000, &code));
    EXPECT_EQ(code, 0u);
}

TEST(PageProcess, TitleFromThePageAndTheSecondStartRewritesNoPageFile) {
    BrowserBackend backend;
    HostProcess app(L"DjPage" + std::to_wstring(::GetCurrentProcessId()));
    ASSERT_TRUE(app.Copied());
    wchar_t local[MAX_PATH] = {};
    ASSERT_TRUE(
        SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local)));
    const std::wstring web = std::wstring(local) + L"\\" + app.ToolName() + L"\\web";

    ULONGLONG firstReveal = 0, secondReveal = 0;
    RunOnce(app, &firstReveal);
    if (HasFatalFailure()) return;
    const wchar_t* files[] = {L"\\index.html", L"\\app.js", L"\\app.css"};
    FILETIME before[3];
    std::string contents[3];
    for (int i = 0; i < 3; ++i) {
        contents[i] = ReadFileBytes(web + files[i]);
        ASSERT_FALSE(contents[i].empty()) << i;
        before[i] = WriteTime(web + files[i]);
    }
    // The page in the folder is the manager page with its icon inlined.
    EXPECT_NE(contents[0].find("<title>Deskjotter"), std::string::npos);
    EXPECT_EQ(contents[0].find("{{APP_ICON}}"), std::string::npos);
    EXPECT_NE(contents[0].find("data:image/x-icon;base64,"), std::string::npos);

    ::Sleep(1100);  // a rewrite would carry a later time even on a coarse clock
    // Without notes the second start is a first run again, whose manager shows (with notes it would stay
    // hidden and the welcome note would show instead).
    RemoveTree(app.NotesFolder());
    RunOnce(app, &secondReveal);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Same(WriteTime(web + files[i]), before[i])) << i;
        EXPECT_EQ(ReadFileBytes(web + files[i]), contents[i]) << i;
    }
    std::printf("[ measured ] start to reveal: %llu ms, then %llu ms\n", firstReveal, secondReveal);
    RemoveTree(std::wstring(local) + L"\\" + app.ToolName());
}

}  // namespace
}  // namespace dj::test
