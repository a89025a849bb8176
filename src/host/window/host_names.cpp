#include "host/window/host_names.h"

namespace dj {

std::wstring ToolNameFromPath(std::wstring_view path) {
    // As the shell's PathFindFileName: a separator counts only when a name part follows it.
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const wchar_t c = path[i];
        if ((c == L'\\' || c == L'/' || c == L':') && i + 1 < path.size() && path[i + 1] != L'\\' &&
            path[i + 1] != L'/')
            start = i + 1;
    }
    std::wstring name(path.substr(start));
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot != 0) name.resize(dot);
    if (name.empty()) return kDefaultToolName;
    return name;
}

std::wstring HostSettingsKey(std::wstring_view toolName) {
    return L"Software\\Brindle\\" + std::wstring(toolName);
}

std::wstring HostWindowClassName(std::wstring_view baseClass, std::wstring_view toolName,
                                 bool singleInstance) {
    std::wstring name = baseClass.empty() ? std::wstring(kDefaultWindowClass) : std::wstring(baseClass);
    if (singleInstance) name += L"." + std::wstring(toolName);
    return name;
}

std::wstring SingleInstanceMutexName(std::wstring_view toolName) {
    return L"Local\\Benchweb.Single." + std::wstring(toolName);
}

std::wstring HostDataFolderName(std::wstring_view configured, std::wstring_view toolName) {
    if (!configured.empty()) return std::wstring(configured);
    return L"Benchweb\\" + std::wstring(toolName);
}

}  // namespace dj
