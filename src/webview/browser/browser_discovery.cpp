#include "webview/browser/browser_discovery.h"

#include "platform/unique_handle.h"
#include "webview/browser/wine_host.h"
#include "webview/wide_text.h"

namespace dj::webview {

namespace {

bool IsFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A path that does not exist and a folder both give false.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring Environment(const wchar_t* name) {
    wchar_t buffer[32768];
    const DWORD length = ::GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(std::size(buffer)));
    // An unset and an empty variable look the same to callers. If the buffer were too small, the
    // call would return the size it needs, which the upper bound turns into empty text as well.
    return (length > 0 && length < std::size(buffer)) ? std::wstring(buffer, length) : std::wstring();
}

// A Windows program starts with the "MZ" of its DOS header; a Linux one (ELF, a script) never does.
bool IsWindowsProgram(const std::wstring& path) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    char magic[2] = {};
    DWORD read = 0;
    return file && ::ReadFile(file.Get(), magic, sizeof magic, &read, nullptr) && read == 2 &&
           magic[0] == 'M' && magic[1] == 'Z';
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

// The program an installer registered under "App Paths" (its default value, a path that may be quoted or
// hold variables such as %ProgramFiles%).
std::wstring AppPath(HKEY root, const wchar_t* program, REGSAM view) {
    const std::wstring key =
        std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + program;
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return {};
    UniqueRegKey owned(opened);
    wchar_t value[MAX_PATH * 2] = {};
    DWORD bytes = sizeof value, type = 0;
    // RegGetValueW refuses RRF_RT_REG_EXPAND_SZ unless told not to expand: the value is expanded here.
    if (::RegGetValueW(opened, nullptr, nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type,
                       value, &bytes) != ERROR_SUCCESS)
        return {};
    std::wstring path = value;
    if (type == REG_EXPAND_SZ) {
        wchar_t expanded[MAX_PATH * 2] = {};
        const DWORD length =
            ::ExpandEnvironmentStringsW(value, expanded, static_cast<DWORD>(std::size(expanded)));
        if (length == 0 || length > std::size(expanded)) return {};
        path = expanded;
    }
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
        path = path.substr(1, path.size() - 2);
    return path;
}

struct Install {
    const wchar_t* program;   // its name under App Paths
    const wchar_t* relative;  // beneath a Program Files or the local application data folder
};

// Edge first: it is on every Windows 10 and 11, and it is the browser behind WebView2.
constexpr Install kInstalls[] = {
    {L"msedge.exe", L"\\Microsoft\\Edge\\Application\\msedge.exe"},
    {L"chrome.exe", L"\\Google\\Chrome\\Application\\chrome.exe"},
    {L"chrome.exe", L"\\Chromium\\Application\\chrome.exe"},
};

}  // namespace

BrowserSearch DefaultBrowserSearch(const wchar_t* browserFolder) {
    BrowserSearch search;
    search.underWine = RunningUnderWine();
    search.named = Environment(L"DESKJOTTER_BROWSER");
    if (browserFolder) search.folder = browserFolder;
    if (search.underWine)
        search.linuxPrograms = {L"/usr/bin/chromium",       L"/usr/bin/chromium-browser",
                                L"/usr/bin/google-chrome",  L"/usr/bin/google-chrome-stable",
                                L"/usr/bin/microsoft-edge", L"/usr/bin/microsoft-edge-stable",
                                L"/snap/bin/chromium"};
    search.programFilesX86 = Environment(L"ProgramFiles(x86)");
    search.programFiles = Environment(L"ProgramFiles");
    search.localAppData = Environment(L"LOCALAPPDATA");
    return search;
}

std::optional<BrowserLocation> FindBrowser(const BrowserSearch& search) {
    const auto locate = [&search](const std::wstring& path) {
        return search.underWine ? WineLocation(path) : WindowsLocation(path);
    };

    // A named browser is the only one tried: a wrong name is an error to see, not to cover up.
    if (!search.named.empty()) return locate(search.named);

    if (!search.folder.empty()) {
        std::wstring folder = search.folder;
        if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
        for (const wchar_t* name : {L"msedge.exe", L"chrome.exe", L"chromium"})
            if (auto found = locate(folder + name)) return found;
        return std::nullopt;
    }

    for (const std::wstring& path : search.linuxPrograms)
        if (auto found = locate(path)) return found;

    for (const Install& install : kInstalls) {
        // The folders installers take (per machine, then per user), then a place one registered instead.
        for (const std::wstring& base : {search.programFilesX86, search.programFiles, search.localAppData})
            if (!base.empty())
                if (auto found = locate(base + install.relative)) return found;
        for (const std::wstring& registered : {AppPath(search.machine, install.program, 0),
                                               AppPath(search.machine, install.program, KEY_WOW64_32KEY),
                                               AppPath(search.user, install.program, 0)})
            if (!registered.empty())
                if (auto found = locate(registered)) return found;
    }
    return std::nullopt;
}

std::optional<BrowserLocation> FindBrowser(const wchar_t* browserFolder) {
    return FindBrowser(DefaultBrowserSearch(browserFolder));
}

}  // namespace dj::webview
