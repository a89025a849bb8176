#include "webview/browser/browser_discovery.h"

#include <windows.h>

#include "webview/browser/wine_host.h"
#include "webview/wide_text.h"

namespace dj::webview {

namespace {

bool IsFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring Environment(const wchar_t* name) {
    wchar_t buffer[32768];
    const DWORD length = ::GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(std::size(buffer)));
    return (length > 0 && length < std::size(buffer)) ? std::wstring(buffer, length) : std::wstring();
}

// A Windows program starts with the "MZ" of its DOS header; a Linux one (ELF, a script) never does.
bool IsWindowsProgram(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char magic[2] = {};
    DWORD read = 0;
    const bool ok = ::ReadFile(file, magic, sizeof magic, &read, nullptr) && read == 2;
    ::CloseHandle(file);
    return ok && magic[0] == 'M' && magic[1] == 'Z';
}

std::optional<BrowserLocation> WindowsLocation(const std::wstring& path) {
    if (!IsFile(path)) return std::nullopt;
    BrowserLocation location;
    location.windowsPath = path;
    return location;
}

// Under Wine a location may be given as a Unix path or as a Windows path of the Unix file. A Windows
// browser there is started as on Windows, with inherited pipe handles: Wine joins those between its own
// processes.
std::optional<BrowserLocation> WineLocation(const std::wstring& given) {
    BrowserLocation location;
    location.underWine = true;
    if (!given.empty() && given[0] == L'/') {
        location.unixPath = WideToUtf8KeepingSurrogates(given);
        const auto windows = WindowsPathOf(location.unixPath);
        if (!windows) return std::nullopt;
        location.windowsPath = *windows;
    } else {
        location.windowsPath = given;
        const auto unix = UnixPathOf(given);
        if (!unix) return std::nullopt;
        location.unixPath = *unix;
    }
    if (!IsFile(location.windowsPath)) return std::nullopt;
    if (IsWindowsProgram(location.windowsPath)) return WindowsLocation(location.windowsPath);
    return location;
}

}  // namespace

std::optional<BrowserLocation> FindBrowser(const wchar_t* browserFolder) {
    const bool wine = RunningUnderWine();
    const auto locate = [wine](const std::wstring& path) {
        return wine ? WineLocation(path) : WindowsLocation(path);
    };

    // A named browser is the only one tried: a wrong name is an error to see, not to cover up.
    const std::wstring named = Environment(L"DESKJOTTER_BROWSER");
    if (!named.empty()) return locate(named);

    if (browserFolder && *browserFolder) {
        std::wstring folder = browserFolder;
        if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
        for (const wchar_t* name : {L"msedge.exe", L"chrome.exe", L"chromium"})
            if (auto found = locate(folder + name)) return found;
        return std::nullopt;
    }

    if (wine) {
        for (const wchar_t* path :
             {L"/usr/bin/chromium", L"/usr/bin/chromium-browser", L"/usr/bin/google-chrome",
              L"/usr/bin/google-chrome-stable", L"/usr/bin/microsoft-edge", L"/usr/bin/microsoft-edge-stable",
              L"/snap/bin/chromium"})
            if (auto found = locate(path)) return found;
        return std::nullopt;
    }
    const std::wstring programFilesX86 = Environment(L"ProgramFiles(x86)");
    const std::wstring programFiles = Environment(L"ProgramFiles");
    const std::wstring localAppData = Environment(L"LOCALAPPDATA");
    for (const std::wstring& base : {programFilesX86, programFiles, localAppData}) {
        if (base.empty()) continue;
        for (const wchar_t* relative :
             {L"\\Microsoft\\Edge\\Application\\msedge.exe", L"\\Google\\Chrome\\Application\\chrome.exe",
              L"\\Chromium\\Application\\chrome.exe"})
            if (auto found = locate(base + relative)) return found;
    }
    return std::nullopt;
}

}  // namespace dj::webview
