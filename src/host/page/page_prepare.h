#pragma once
// The page before the window exists: read from the executable's resources, icon inlined, title and cli
// name taken from it; then written with the page kit into a per-tool folder that the web view serves.
#include <windows.h>

#include <string>
#include <string_view>

namespace dj {

struct PreparedPage {
    std::wstring page;         // after the icon placeholders were replaced; empty without a page
    std::wstring windowTitle;  // the page's title or the app title
    std::wstring cliName;
};

// The bytes of an RT_RCDATA resource of the module; empty when it is missing or empty.
std::string RcDataBytes(HMODULE module, int resourceId);
// All bytes from UTF-8 (invalid sequences become replacement characters); a byte-order mark stays.
std::wstring PageTextFromUtf8(std::string_view bytes);

// cliName: a non-null pointer wins even when empty; null lets the page's tool-cli meta tag decide.
PreparedPage PreparePageFrom(HMODULE module, int pageResourceId, int pageIconResourceId,
                             const wchar_t* cliName, std::wstring_view appTitle);

// Replaces the file's content with bytes unless it already holds exactly them, so an unchanged page keeps
// its files (and their times). True when the file was written.
bool WriteIfChanged(const std::wstring& path, std::string_view bytes);

// base\toolName\web with index.html, app.js and app.css; the folder when index.html and app.css exist
// afterwards, otherwise empty (the page is then loaded as a string). Empty base or page: empty.
std::wstring PreparePageFolderIn(const std::wstring& base, const std::wstring& toolName,
                                 const std::wstring& page, std::string_view kitScript,
                                 std::string_view kitStyleSheet);

// The local application data folder; empty when it cannot be determined.
std::wstring LocalAppDataFolder();

// base\dataFolderName when a file can be created in it, else the temporary folder + dataFolderName.
std::wstring UserDataFolderIn(const std::wstring& base, const std::wstring& dataFolderName);

}  // namespace dj
