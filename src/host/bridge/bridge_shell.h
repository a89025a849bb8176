#pragma once
// How the bridge hands files, folders and web addresses to the system (ShellExecuteW). Tests put their own
// opener in place, so that no test ever opens a browser, Explorer or an elevation prompt.
#include <windows.h>

namespace dj {

// True when the system took the request (ShellExecuteW answered more than 32).
using ShellOpener = bool (*)(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                             const wchar_t* directory);

// Replaces the opener; null restores ShellExecuteW. Returns the one before. UI thread.
ShellOpener SetShellOpener(ShellOpener opener);
bool ShellOpen(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
               const wchar_t* directory);

}  // namespace dj
