#include "host/bridge/bridge_shell.h"

#include <shellapi.h>

namespace dj {
namespace {

bool SystemOpen(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                const wchar_t* directory) {
    const HINSTANCE result = ::ShellExecuteW(owner, verb, file, parameters, directory, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

ShellOpener g_opener = &SystemOpen;

}  // namespace

ShellOpener SetShellOpener(ShellOpener opener) {
    const ShellOpener before = g_opener;
    g_opener = opener ? opener : &SystemOpen;
    return before;
}

bool ShellOpen(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
               const wchar_t* directory) {
    return g_opener(owner, verb, file, parameters, directory);
}

}  // namespace dj
