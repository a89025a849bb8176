#pragma once
// Running under Wine: told by kernel32's wine_get_unix_file_name, which also translates paths both ways.
#include <optional>
#include <string>

namespace dj::webview {

bool RunningUnderWine();
// The Unix path of a Windows path (UTF-8); nullopt outside Wine or when it has none.
std::optional<std::string> UnixPathOf(const std::wstring& windowsPath);
// The Windows path of a Unix path; nullopt outside Wine or when it has none.
std::optional<std::wstring> WindowsPathOf(const std::string& unixPath);

}  // namespace dj::webview
