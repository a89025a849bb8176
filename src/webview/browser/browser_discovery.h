#pragma once
// Which browser the layer starts: the one named in DESKJOTTER_BROWSER, else the usual places — under Wine
// the Linux Chromium family, on Windows the installed Edge or Chrome.
#include <optional>
#include <string>

namespace dj::webview {

struct BrowserLocation {
    bool underWine = false;    // a Linux program, reached over FIFOs; a Windows one takes inherited handles
    std::wstring windowsPath;  // what CreateProcess starts on Windows; the DOS view of it under Wine
    std::string unixPath;      // under Wine: the Linux program
};

// browserFolder (may be null): a folder that holds the browser, as the platform's environment takes it.
std::optional<BrowserLocation> FindBrowser(const wchar_t* browserFolder);

}  // namespace dj::webview
