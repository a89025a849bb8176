#include "webview/browser/wine_host.h"

#include <windows.h>

namespace dj::webview {

namespace {
using UnixNameFn = char*(CDECL*)(const wchar_t*);
using DosNameFn = wchar_t*(CDECL*)(const char*);

struct WineFunctions {
    UnixNameFn unixName = nullptr;
    DosNameFn dosName = nullptr;
};

const WineFunctions& Functions() {
    static const WineFunctions functions = [] {
        WineFunctions f;
        if (const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll")) {
            f.unixName = reinterpret_cast<UnixNameFn>(
                reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")));
            f.dosName = reinterpret_cast<DosNameFn>(
                reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_dos_file_name")));
        }
        return f;
    }();
    return functions;
}
}  // namespace

bool RunningUnderWine() {
    return Functions().unixName != nullptr;
}

std::optional<std::string> UnixPathOf(const std::wstring& windowsPath) {
    if (!Functions().unixName || windowsPath.empty()) return std::nullopt;
    char* name = Functions().unixName(windowsPath.c_str());  // allocated on the process heap
    if (!name) return std::nullopt;
    std::string result(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

std::optional<std::wstring> WindowsPathOf(const std::string& unixPath) {
    if (!Functions().dosName || unixPath.empty()) return std::nullopt;
    wchar_t* name = Functions().dosName(unixPath.c_str());
    if (!name) return std::nullopt;
    std::wstring result(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

}  // namespace dj::webview
