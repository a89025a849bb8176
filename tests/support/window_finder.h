#pragma once
// Finding a process's top-level windows by class, as a user's tool would see them.
#include <windows.h>

#include <string_view>
#include <vector>

namespace dj::test {

// Every top-level window of the process with exactly that class name, in the system's z-order.
std::vector<HWND> TopWindowsOf(DWORD processId, std::wstring_view className);
// Those of them that are visible.
std::vector<HWND> VisibleTopWindowsOf(DWORD processId, std::wstring_view className);
// The first of them, or null.
HWND TopWindowOf(DWORD processId, std::wstring_view className);

}  // namespace dj::test
