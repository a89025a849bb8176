#pragma once
// The names a host derives from its executable's file name. Renaming the executable moves a tool to another
// instance domain, settings key and data folder together, so copies under other names run side by side.
#include <string>
#include <string_view>

namespace dj {

inline constexpr wchar_t kDefaultToolName[] = L"WebView2Tool";
inline constexpr wchar_t kDefaultWindowClass[] = L"Skipper.WebView2ToolHost";
inline constexpr wchar_t kDefaultAppTitle[] = L"Benchkit 工具";

// The file-name part of a path (after the last '\', '/' or ':' that is followed by more of the name), cut
// before its last '.' unless that '.' starts the name. An empty result gives "WebView2Tool".
std::wstring ToolNameFromPath(std::wstring_view path);

std::wstring HostSettingsKey(std::wstring_view toolName);  // "Software\Brindle\" + tool name
// The base class name (or the default when empty), with "." + tool name when single-instance.
std::wstring HostWindowClassName(std::wstring_view baseClass, std::wstring_view toolName,
                                 bool singleInstance);
std::wstring SingleInstanceMutexName(std::wstring_view toolName);  // "Local\Benchweb.Single." + tool name
// The data folder name when given, else "Benchweb\" + tool name.
std::wstring HostDataFolderName(std::wstring_view configured, std::wstring_view toolName);

}  // namespace dj
