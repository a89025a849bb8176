// Test-run helper: opens the Wine desktop and holds one notification-area icon for the whole run of the
// test command. Wine takes about 2 s to remove the last icon of a prefix and about 5 ms to remove one of
// two, so while this icon stays, every engine that a test stops pays the short price.
//
//   test-desktop-holder.exe <run file>
//
// Prints "ready" once the icon is there, then holds it while the run file exists; when the file goes (or
// after a day, should the harness have died without saying so) it removes the icon and ends.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <iterator>

namespace {

constexpr wchar_t kHolderClass[] = L"DeskjotterTestDesktopHolder";
constexpr UINT kHolderIconId = 1;
constexpr DWORD kPollMs = 200;
constexpr ULONGLONG kLongestRunMs = 24ull * 60 * 60 * 1000;

bool RunFileExists(const wchar_t* path) {
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

NOTIFYICONDATAW IconData(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = kHolderIconId;
    data.uFlags = NIF_ICON | NIF_TIP;
    data.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    ::lstrcpynW(data.szTip, L"Deskjotter test desktop", static_cast<int>(std::size(data.szTip)));
    return data;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fputs("usage: test-desktop-holder.exe <run file>\n", stderr);
        return 2;
    }
    const wchar_t* runFile = argv[1];

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kHolderClass;
    ::RegisterClassExW(&wc);
    // The first window of the prefix brings up Wine's desktop process, here rather than in a test.
    HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, kHolderClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                    nullptr, wc.hInstance, nullptr);
    if (!window) {
        std::fputs("no window\n", stderr);
        return 3;
    }
    NOTIFYICONDATAW icon = IconData(window);
    if (!::Shell_NotifyIconW(NIM_ADD, &icon)) {
        std::fputs("no tray icon\n", stderr);
        ::DestroyWindow(window);
        return 4;
    }
    std::puts("ready");
    std::fflush(stdout);

    const ULONGLONG started = ::GetTickCount64();
    while (RunFileExists(runFile) && ::GetTickCount64() - started < kLongestRunMs) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
    ::Shell_NotifyIconW(NIM_DELETE, &icon);
    ::DestroyWindow(window);
    return 0;
}
