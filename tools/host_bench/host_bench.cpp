// Window-mode start-up benchmark (under Wine with Linux Chromium, needs a display): a copy of Deskjotter.exe
// under a name of its own is started several times, each time as a first run (no notes); for each start it
// prints the time from process start to the revealed main window and to the first painted page frame on the
// screen (the web view's area no longer one flat colour). Beside it, in alternate rounds, a bare headless
// Chromium with the web view layer's switches, driven over the DevTools pipe the same way, shows the same
// page file: the time from its start to its first screencast frame. The first round of each runs on a new
// browser profile (cold).
//
//   host_bench [rounds] [/unix/path/to/tools/e2e/bare_chromium.py]   (default 5 rounds)
//   -- run from the build folder: it finds bin/Deskjotter.exe beside it
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_kit/bench_time.h"
#include "webview/browser/wine_host.h"

namespace {

using dj::bench::NowMs;

// The host's placeholder page as it navigates to it (dark theme, the app title as window title and text).
const wchar_t kPlaceholderPage[] =
    L"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Benchkit 工具</title></head><body style=\""
    L"margin:0;height:100vh;display:flex;align-items:center;justify-content:center;font:16px sans-serif;"
    L"color:#8A93A6;background:#141518\">Benchkit 工具</body></html>";

std::wstring ParentOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/"));
}

bool WriteUtf8(const std::wstring& path, const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? static_cast<size_t>(size - 1) : 0, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    return written == bytes.size();
}

struct Search {
    DWORD processId;
    const std::wstring* className;
    HWND found = nullptr;
};

BOOL CALLBACK Match(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    if (owner == search->processId && *search->className == name) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// True when the rectangle of the screen holds more than one colour.
bool PaintedOnScreen(const RECT& rect) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    bool varied = false;
    for (int i = 1; i < width * height && !varied; ++i)
        varied = (pixels[i] & 0xFFFFFF) != (pixels[0] & 0xFFFFFF);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return varied;
}

struct HostRound {
    double revealMs = -1;
    double frameMs = -1;
};

HostRound RunHost(const std::wstring& exe, const std::wstring& toolName) {
    HostRound round;
    const std::wstring className = L"Skipper.WebView2ToolHost." + toolName;
    std::wstring line = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const double start = NowMs();
    if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return round;
    ::CloseHandle(process.hThread);
    HWND window = nullptr;
    while (NowMs() - start < 60000) {
        if (!window) {
            Search search{process.dwProcessId, &className};
            ::EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
            window = search.found;
        }
        if (window && round.revealMs < 0 && ::IsWindowVisible(window)) round.revealMs = NowMs() - start;
        if (window && round.revealMs >= 0) {
            HWND child = ::GetWindow(window, GW_CHILD);
            RECT inner{};
            if (child && ::GetWindowRect(child, &inner) && PaintedOnScreen(inner)) {
                round.frameMs = NowMs() - start;
                break;
            }
        }
        ::Sleep(2);
    }
    if (window) ::PostMessageW(window, WM_APP + 7, 0, 0);  // the tray's exit
    if (::WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0)
        ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hProcess);
    return round;
}

// A bare headless Chromium started with the web view layer's switches and driven over the DevTools pipe the
// same way (tools/e2e/bare_chromium.py): process start to the first screencast frame of the page file.
double RunBareChromium(const std::string& scriptUnix, const std::string& pageUnix,
                       const std::string& profileUnix, const std::wstring& outWin,
                       const std::string& outUnix) {
    ::DeleteFileW(outWin.c_str());
    const std::string command = "/bin/sh -c \"exec python3 '" + scriptUnix + "' first-frame '" + pageUnix +
                                "' 808 548 '" + profileUnix + "' >'" + outUnix + "' 2>'" + outUnix +
                                ".log'\"";
    std::wstring line(command.begin(), command.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return -1;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Wine may signal a Unix process's handle at once: the answer is the whole line in the file.
    // The script times the browser's own start, so the shell and the interpreter's start stay outside.
    char text[256] = {};
    const double start = NowMs();
    while (!std::strchr(text, '}') && NowMs() - start < 60000) {
        ::Sleep(20);
        HANDLE file = ::CreateFileW(outWin.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        DWORD read = 0;
        ::ReadFile(file, text, sizeof text - 1, &read, nullptr);
        text[read] = '\0';
        ::CloseHandle(file);
    }
    const char* value = std::strstr(text, "\"firstFrameMs\":");
    return value ? std::atof(value + std::strlen("\"firstFrameMs\":")) : -1;
}

// A round that saw no frame (-1) is left out of the warm figures and said as failed where it was cold.
void Print(const char* what, std::vector<double> values) {
    std::vector<double> warm;
    for (size_t i = 1; i < values.size(); ++i)
        if (values[i] >= 0) warm.push_back(values[i]);
    std::sort(warm.begin(), warm.end());
    if (warm.empty()) {
        std::printf("%-44s failed\n", what);
        return;
    }
    char cold[32] = "failed";
    if (values[0] >= 0) std::snprintf(cold, sizeof cold, "%.0f ms", values[0]);
    std::printf("%-44s cold %10s   warm min %7.0f  median %7.0f  max %7.0f ms (%zu of %zu)\n", what, cold,
                warm.front(), warm[warm.size() / 2], warm.back(), warm.size(), values.size() - 1);
}

void RemoveFolder(const std::wstring& folder) {
    std::wstring from = folder + L'\0';  // the shell wants a double-NUL-ended list
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NO_UI;
    ::SHFileOperationW(&operation);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(2, _wtoi(argv[1])) : 5;
    std::string script;
    if (argc > 2) {
        const std::wstring given = argv[2];
        script.assign(given.begin(), given.end());  // a Unix path, ASCII in any checkout the tools build from
    }
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // tools/host_bench/host_bench.exe -> bin/Deskjotter.exe of the same build folder.
    const std::wstring build = ParentOf(ParentOf(ParentOf(self)));
    const std::wstring app = build + L"\\bin\\Deskjotter.exe";
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring toolName = L"DjHostBench" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring work = std::wstring(temp) + toolName;
    ::CreateDirectoryW(work.c_str(), nullptr);
    const std::wstring exe = work + L"\\" + toolName + L".exe";
    if (!::CopyFileW(app.c_str(), exe.c_str(), FALSE)) {
        std::fwprintf(stderr, L"cannot copy %ls\n", app.c_str());
        return 1;
    }
    ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", L"browser");

    wchar_t local[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local);
    const std::wstring hostPage = std::wstring(local) + L"\\" + toolName + L"\\web\\index.html";
    const auto workUnix = dj::webview::UnixPathOf(work);

    // The rounds alternate, so that the machine's load meets both sides alike. The bare browser needs the
    // page file the host writes on its first start: the host's cold round comes first.
    std::vector<double> reveal, frame, bare;
    std::wstring pageWin;
    for (int i = 0; i < rounds; ++i) {
        // Every start a first run, whose manager shows once its page has painted: with the notes of an
        // earlier start beside the copy the manager would stay hidden (the notes show instead).
        RemoveFolder(work + L"\\notes");
        const HostRound round = RunHost(exe, toolName);
        reveal.push_back(round.revealMs);
        frame.push_back(round.frameMs);
        if (pageWin.empty()) {
            pageWin = hostPage;
            if (::GetFileAttributesW(pageWin.c_str()) == INVALID_FILE_ATTRIBUTES) {
                pageWin = work + L"\\placeholder.html";
                WriteUtf8(pageWin, kPlaceholderPage);
            }
        }
        const auto pageUnix = dj::webview::UnixPathOf(pageWin);
        if (!script.empty() && pageUnix && workUnix)
            bare.push_back(RunBareChromium(script, *pageUnix, *workUnix + "/chromium-profile",
                                           work + L"\\bare.json", *workUnix + "/bare.json"));
    }

    std::printf("window mode, %d starts (first on a new profile), page %ls\n", rounds, pageWin.c_str());
    Print("Deskjotter: process start -> revealed window", reveal);
    Print("Deskjotter: process start -> painted frame", frame);
    if (script.empty())
        std::printf("bare Chromium: not measured (give the path of tools/e2e/bare_chromium.py)\n");
    else
        Print("bare Chromium over the DevTools pipe: start -> frame", bare);
    // Leave nothing behind: the copy with the bare browser's profile, the copy's own profile and settings.
    if (std::getenv("DJ_BENCH_KEEP")) return 0;
    for (const std::wstring& folder :
         {work, std::wstring(local) + L"\\Benchweb\\" + toolName, std::wstring(local) + L"\\" + toolName})
        RemoveFolder(folder);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Brindle\\" + toolName).c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, (L"Software\\Brindle\\" + toolName).c_str());
    return 0;
}
