/*
 * Finds a process's top-level windows by checking each one that EnumWindows reports. TopWindowsOf
 * does the search, hidden windows included, and the other two functions narrow its list.
 */
#include "support/window_finder.h"

#include <string>

namespace dj::test {

std::vector<HWND> TopWindowsOf(DWORD processId, std::wstring_view className) {
    struct Search {
        DWORD processId;
        std::wstring className;
        std::vector<HWND> found;
    } search{processId, std::wstring(className), {}};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            // The lambda captures nothing so that it can serve as a plain callback; the search
            // travels through the parameter instead. It can live on the stack because EnumWindows
            // returns only after the last callback.
            auto* s = reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t name[256] = {};
            ::GetClassNameW(window, name, 256);
            if (owner == s->processId && s->className == name) s->found.push_back(window);
            // TRUE keeps the enumeration going past a match.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> VisibleTopWindowsOf(DWORD processId, std::wstring_view className) {
    std::vector<HWND> windows = TopWindowsOf(processId, className);
    std::erase_if(windows, [](HWND window) { return !::IsWindowVisible(window); });
    return windows;
}

HWND TopWindowOf(DWORD processId, std::wstring_view className) {
    const std::vector<HWND> windows = TopWindowsOf(processId, className);
    return windows.empty() ? nullptr : windows.front();
}

}  // namespace dj::test
