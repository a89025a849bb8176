// exe-resources.exe <program>: what Windows reads from a program's resources, as text on standard output:
// the version resource (fixed and string versions), the icon groups and the manifest. The package test
// reads the packaged Deskjotter.exe with it.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Print(const std::wstring& text) {
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                            0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), bytes,
                          nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

void PrintVersion(const wchar_t* path) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path, &ignored);
    std::vector<unsigned char> data(size);
    if (size == 0 || !::GetFileVersionInfoW(path, 0, size, data.data())) {
        Print(L"version: none\n");
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
        Print(L"fixed: " + std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
              std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
              std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." +
              std::to_wstring(LOWORD(fixed->dwFileVersionLS)) + L"\n");
    struct Translation {
        WORD language, codePage;
    }* translations = nullptr;
    if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                          &length) ||
        length < sizeof(Translation))
        return;
    wchar_t block[64];
    std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations->language, translations->codePage);
    for (const wchar_t* name : {L"FileVersion", L"ProductVersion", L"ProductName", L"OriginalFilename"}) {
        wchar_t* value = nullptr;
        if (::VerQueryValueW(data.data(), (std::wstring(block) + name).c_str(),
                             reinterpret_cast<void**>(&value), &length) &&
            value)
            Print(std::wstring(name) + L": " + value + L"\n");
    }
}

BOOL CALLBACK CountIcons(HMODULE, LPCWSTR, LPWSTR, LONG_PTR context) {
    ++*reinterpret_cast<int*>(context);
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: exe-resources <program>\n", stderr);
        return 2;
    }
    PrintVersion(argv[1]);
    const HMODULE module =
        ::LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        std::fputs("the program could not be opened\n", stderr);
        return 1;
    }
    int icons = 0;
    ::EnumResourceNamesW(module, RT_GROUP_ICON, CountIcons, reinterpret_cast<LONG_PTR>(&icons));
    Print(L"icon groups: " + std::to_wstring(icons) + L"\n");
    if (const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const HGLOBAL loaded = ::LoadResource(module, found);
        const char* text = static_cast<const char*>(::LockResource(loaded));
        std::fputs("manifest:\n", stdout);
        std::fwrite(text, 1, ::SizeofResource(module, found), stdout);
        std::fputs("\n", stdout);
    }
    ::FreeLibrary(module);
    return 0;
}
