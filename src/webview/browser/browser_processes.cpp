#include "webview/browser/browser_processes.h"

#include <windows.h>

#include <cstdlib>
#include <map>
#include <set>

#include "webview/browser/wine_host.h"

namespace dj::webview {

namespace {

std::string ReadSmallFile(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0 && bytes.size() < (1u << 20))
        bytes.append(buffer, read);
    ::CloseHandle(file);
    return bytes;
}

std::uint64_t KiBField(const std::string& text, const char* name) {
    const size_t at = text.find(name);
    if (at == std::string::npos) return 0;
    return std::strtoull(text.c_str() + at + std::char_traits<char>::length(name), nullptr, 10);
}

struct Entry {
    int pid = 0;
    int processGroup = 0;
    char state = '?';
    std::string name;
    bool marked = false;
};

}  // namespace

std::vector<BrowserProcess> ListBrowserProcesses(const std::wstring& userDataFolder, bool withMemory) {
    std::vector<BrowserProcess> result;
    const auto unixFolder = UnixPathOf(userDataFolder);
    const auto proc = WindowsPathOf("/proc");
    if (!unixFolder || !proc) return result;
    std::string marker = std::string(1, '\0') + "DESKJOTTER_WEBVIEW_PIPE=" + *unixFolder;
    if (marker.back() != '/') marker += '/';
    marker += "DevToolsPipe";
    marker.push_back('\0');

    std::map<int, Entry> entries;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((*proc + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return result;
    do {
        const std::wstring name = found.cFileName;
        if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
        const std::wstring folder = *proc + L"\\" + name;
        // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses, so read from the last
        // ')'.
        const std::string stat = ReadSmallFile(folder + L"\\stat");
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) continue;
        Entry entry;
        entry.pid = std::atoi(stat.c_str());
        entry.name = stat.substr(open + 1, close - open - 1);
        entry.state = stat[close + 2];
        char* cursor = nullptr;
        std::strtol(stat.c_str() + close + 3, &cursor, 10);  // parent
        entry.processGroup = static_cast<int>(std::strtol(cursor, nullptr, 10));
        std::string environment(1, '\0');  // so that the first entry, too, starts after a NUL
        environment += ReadSmallFile(folder + L"\\environ");
        entry.marked = environment.find(marker) != std::string::npos;
        entries[entry.pid] = entry;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);

    std::set<int> groups;
    for (const auto& [pid, entry] : entries)
        if (entry.marked && entry.name != "sh" && entry.name != "sleep") groups.insert(pid);
    for (const auto& [pid, entry] : entries) {
        if (entry.state == 'Z') continue;
        const bool ours = (entry.marked && entry.name != "sh" && entry.name != "sleep") ||
                          groups.count(entry.processGroup) > 0;
        if (!ours) continue;
        BrowserProcess process;
        process.pid = pid;
        process.name = entry.name;
        if (withMemory) {
            const std::string rollup =
                ReadSmallFile(*proc + L"\\" + std::to_wstring(pid) + L"\\smaps_rollup");
            process.residentKiB = KiBField(rollup, "\nRss:");
            process.proportionalKiB = KiBField(rollup, "\nPss:");
        }
        result.push_back(std::move(process));
    }
    return result;
}

}  // namespace dj::webview
