#pragma once
// Which browser the layer starts: the one named in DESKJOTTER_BROWSER, else the usual places — under Wine
// the Linux Chromium family first, then (as on Windows) the installed Edge or Chrome.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace dj::webview {

struct BrowserLocation {
    bool underWine = false;    // a Linux program, reached over FIFOs; a Windows one takes inherited handles
    std::wstring windowsPath;  // what CreateProcess starts on Windows; the DOS view of it under Wine
    std::string unixPath;      // under Wine: the Linux program
};

// Where to look, in the order tried. The default is this machine's; tests give a prefix of their own.
struct BrowserSearch {
    bool underWine = false;
    std::wstring named;   // DESKJOTTER_BROWSER: when set, the only one tried
    std::wstring folder;  // a folder that holds the browser, as the platform's environment takes it
    std::vector<std::wstring> linuxPrograms;  // under Wine, tried before the Windows installs
    std::wstring programFilesX86, programFiles, localAppData;  // Edge and Chrome install beneath these
    // Roots of the "App Paths" keys that installers fill: the machine's (ours, then the 32-bit view) and the
    // user's.
    HKEY machine = HKEY_LOCAL_MACHINE;
    HKEY user = HKEY_CURRENT_USER;
};

// browserFolder (may be null): a folder that holds the browser, as the platform's environment takes it.
BrowserSearch DefaultBrowserSearch(const wchar_t* browserFolder);

std::optional<BrowserLocation> FindBrowser(const BrowserSearch& search);
std::optional<BrowserLocation> FindBrowser(const wchar_t* browserFolder);

}  // namespace dj::webview
