// Where the layer finds the browser, against a prefix of the test's own: the Program Files folders and the
// local application data folder of a machine whose paths hold blanks and Chinese, its "App Paths" keys
// (machine and user) under a key of the test, and DESKJOTTER_BROWSER.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "webview/browser/browser_discovery.h"
#include "webview/browser/wine_host.h"
#include "webview/wide_text.h"

namespace dj::webview {
namespace {

// Picks which of the two keys in TestKeys an entry is written to, through Of.
enum class Root { Machine, User };
enum class Kind { Windows, Linux };  // a Windows program ("MZ") or a shell script

struct File {
    const wchar_t* path;  // beneath the prefix
    Kind kind = Kind::Windows;
};

// One App Paths entry of a row; the value goes in as the default value of the program's key.
struct Registered {
    Root root;
    const wchar_t* program;  // its App Paths key
    const wchar_t* value;    // "<prefix>" stands for the prefix's folder
    DWORD type = REG_SZ;
};

// One row of the table. Members left out at the end of an initializer keep the defaults below, so
// a row spells out only what it needs.
struct Case {
    const char* name;
    std::vector<File> files;
    std::vector<Registered> registered;
    const wchar_t* named = L"";         // DESKJOTTER_BROWSER; "<prefix>" as above, "<unix>" its Unix form
    const wchar_t* folder = L"";        // the platform's browser folder, beneath the prefix
    const wchar_t* expected = nullptr;  // beneath the prefix; null: no browser
    // Compared with the negated underWine of the browser that was found, so false means a program
    // that runs on the Linux side.
    bool handleRoad = true;             // started with inherited handles, as on Windows
};

// Each path starts with a backslash so that it can be appended to the prefix as it is. "\C" is an
// ordinary folder there, since a folder name can't hold the colon of a drive.
constexpr wchar_t kX86[] = L"\\C\\Program Files (x86)";
constexpr wchar_t kProgramFiles[] = L"\\C\\Program Files";
constexpr wchar_t kLocal[] = L"\\C\\Users\\测试 用户\\AppData\\Local";

std::wstring Join(const wchar_t* a, const wchar_t* b) {
    return std::wstring(a) + b;
}

// These strings live at namespace scope because the rows keep only their c_str() pointers, which
// must stay valid while the table is in use.
const std::wstring kEdgeMachine = Join(kX86, L"\\Microsoft\\Edge\\Application\\msedge.exe");
const std::wstring kEdge64 = Join(kProgramFiles, L"\\Microsoft\\Edge\\Application\\msedge.exe");
const std::wstring kEdgeUser = Join(kLocal, L"\\Microsoft\\Edge\\Application\\msedge.exe");
const std::wstring kChromeMachine = Join(kProgramFiles, L"\\Google\\Chrome\\Application\\chrome.exe");
const std::wstring kChromeUser = Join(kLocal, L"\\Google\\Chrome\\Application\\chrome.exe");
// Outside the install folders above, so a row finds it only by a registered or a named path.
constexpr wchar_t kElsewhere[] = L"\\D\\便携 浏览器\\msedge.exe";
constexpr wchar_t kChromeElsewhere[] = L"\\D\\Chrome 便携\\chrome.exe";

// Replaces every occurrence. The search goes on behind the inserted text, so a replacement that
// holds the pattern itself is not replaced again. The pattern must not be empty: it would match at
// every step and the loop would not end.
std::wstring Replace(std::wstring text, const std::wstring& from, const std::wstring& to) {
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Creates the parent folders one by one, then the file. The search starts at index 3 to skip the
// drive's root: "C:\a\b\f.exe" makes "C:\a", then "C:\a\b". A folder that already exists makes the
// call fail, which is ignored; a folder that is really lacking shows when the file can't be
// written.
bool MakeFile(const std::wstring& path, Kind kind) {
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    // The length is given because the bytes hold zeros: built from the literal alone, the string
    // would end after three of its six bytes.
    const std::string bytes = kind == Kind::Windows ? std::string("MZ\x90\0\3\0", 6) : "#!/bin/sh\nexit 0\n";
    return dj::test::WriteFileBytes(path, bytes);
}

// Two keys of the test that stand for HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER; removed at the end.
class TestKeys {
  public:
    // Process id and tick count keep the keys of two runs apart. Both keys lie under the current
    // user, so the one that stands for the machine needs no administrator rights either.
    TestKeys() {
        path_ = L"Software\\DeskjotterTest\\discovery-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(::GetTickCount64());
        ::RegCreateKeyExW(HKEY_CURRENT_USER, (path_ + L"\\machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, &machine_, nullptr);
        ::RegCreateKeyExW(HKEY_CURRENT_USER, (path_ + L"\\user").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, &user_, nullptr);
    }
    // The handles are closed first: Windows removes a deleted key only once its last handle is
    // closed.
    ~TestKeys() {
        if (machine_) ::RegCloseKey(machine_);
        if (user_) ::RegCloseKey(user_);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }
    // A copy would close the same handles and delete the same tree a second time.
    TestKeys(const TestKeys&) = delete;
    TestKeys& operator=(const TestKeys&) = delete;

    HKEY Of(Root root) const { return root == Root::Machine ? machine_ : user_; }
    // Creates the keys that are lacking on the way and sets the default value, which the null name
    // selects. The registry counts bytes with the terminating zero, so a value of 10 characters is
    // passed as 22 bytes.
    bool Register(Root root, const wchar_t* program, const std::wstring& value, DWORD type) const {
        const std::wstring key =
            std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + program;
        return ::RegSetKeyValueW(Of(root), key.c_str(), nullptr, type, value.c_str(),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

  private:
    std::wstring path_;
    HKEY machine_ = nullptr;
    HKEY user_ = nullptr;
};

TEST(WebViewBrowserDiscovery, FindsTheBrowserWhereItIsInstalledOrNamed) {
    ASSERT_TRUE(RunningUnderWine());  // the named Linux rows need Unix paths
    // Where a row tests precedence, the rivals exist together, and the expected path tells which
    // one won. "Edge before Chrome" sets a per-user Edge against a per-machine Chrome, so the
    // browser counts for more than the place it is installed in.
    const Case cases[] = {
        {"nothing installed", {}, {}, L"", L"", nullptr},
        {"Edge per machine", {{kEdgeMachine.c_str()}}, {}, L"", L"", kEdgeMachine.c_str()},
        {"Edge per machine in the 64-bit folder", {{kEdge64.c_str()}}, {}, L"", L"", kEdge64.c_str()},
        {"Edge per user", {{kEdgeUser.c_str()}}, {}, L"", L"", kEdgeUser.c_str()},
        {"Chrome per machine", {{kChromeMachine.c_str()}}, {}, L"", L"", kChromeMachine.c_str()},
        {"Chrome per user", {{kChromeUser.c_str()}}, {}, L"", L"", kChromeUser.c_str()},
        {"Edge before Chrome",
         {{kChromeMachine.c_str()}, {kEdgeUser.c_str()}},
         {},
         L"",
         L"",
         kEdgeUser.c_str()},
        {"Edge per machine before per user",
         {{kEdgeUser.c_str()}, {kEdgeMachine.c_str()}},
         {},
         L"",
         L"",
         kEdgeMachine.c_str()},
        {"App Paths of the machine",
         {{kElsewhere}},
         {{Root::Machine, L"msedge.exe", L"<prefix>\\D\\便携 浏览器\\msedge.exe"}},
         L"",
         L"",
         kElsewhere},
        {"App Paths of the user, quoted",
         {{kChromeElsewhere}},
         {{Root::User, L"chrome.exe", L"\"<prefix>\\D\\Chrome 便携\\chrome.exe\""}},
         L"",
         L"",
         kChromeElsewhere},
        {"App Paths with a variable",
         {{kElsewhere}},
         {{Root::User, L"msedge.exe", L"%DJ_DISCOVERY_PREFIX%\\D\\便携 浏览器\\msedge.exe", REG_EXPAND_SZ}},
         L"",
         L"",
         kElsewhere},
        {"App Paths naming a missing file",
         {{kChromeUser.c_str()}},
         {{Root::Machine, L"msedge.exe", L"<prefix>\\D\\gone\\msedge.exe"}},
         L"",
         L"",
         kChromeUser.c_str()},
        {"named, with blanks and Chinese, before the installed",
         {{kEdgeMachine.c_str()}, {kElsewhere}},
         {},
         L"<prefix>\\D\\便携 浏览器\\msedge.exe",
         L"",
         kElsewhere},
        {"named by its Unix path",
         {{kElsewhere}},
         {},
         L"<unix>\\D\\便携 浏览器\\msedge.exe",
         L"",
         kElsewhere},
        {"named but missing: nothing else is tried",
         {{kEdgeMachine.c_str()}},
         {},
         L"<prefix>\\D\\gone\\msedge.exe",
         L"",
         nullptr},
        {"named Linux program",
         {{L"\\D\\浏览器 脚本", Kind::Linux}},
         {},
         L"<prefix>\\D\\浏览器 脚本",
         L"",
         L"\\D\\浏览器 脚本",
         false},
        {"the platform's browser folder",
         {{kEdgeMachine.c_str()}, {L"\\E\\浏览器\\chrome.exe"}},
         {},
         L"",
         L"\\E\\浏览器",
         L"\\E\\浏览器\\chrome.exe"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Folder and keys are new for each row, so no row can find what an earlier one installed
        // or registered.
        dj::test::TempFolder prefix(L"djdisc");
        const std::wstring root = prefix.Path();
        ::SetEnvironmentVariableW(L"DJ_DISCOVERY_PREFIX", root.c_str());
        TestKeys keys;
        for (const File& file : row.files) ASSERT_TRUE(MakeFile(root + file.path, file.kind));
        // The row with %DJ_DISCOVERY_PREFIX% has no "<prefix>" to replace and is stored with the
        // variable in it, so expanding it is left to the search.
        for (const Registered& entry : row.registered)
            ASSERT_TRUE(keys.Register(entry.root, entry.program, Replace(entry.value, L"<prefix>", root),
                                      entry.type));

        // Every place is filled in from the prefix and the test's keys, so a browser installed on
        // the machine that runs the test does not decide the result.
        BrowserSearch search;
        search.underWine = true;
        std::wstring named = Replace(row.named, L"<prefix>", root);
        // Looks for the marker at the very start only. The 6 is its length: "<unix>\D\x" becomes
        // the Unix form of the prefix followed by "\D\x", in UTF-16 again because named is a wide
        // string.
        if (named.rfind(L"<unix>", 0) == 0) {
            const auto unix = UnixPathOf(root + named.substr(6));
            ASSERT_TRUE(unix);
            named = Utf8ToWideKeepingSurrogates(*unix);
        }
        search.named = named;
        // Set only when the row names a folder; appending an empty one would pass the prefix
        // itself as the browser folder.
        if (*row.folder) search.folder = root + row.folder;
        search.programFilesX86 = root + kX86;
        search.programFiles = root + kProgramFiles;
        search.localAppData = root + kLocal;
        search.machine = keys.Of(Root::Machine);
        search.user = keys.Of(Root::User);

        const auto found = FindBrowser(search);
        // A browser found against expectation is printed with its path, which tells which place it
        // came from.
        if (!row.expected) {
            EXPECT_FALSE(found) << (found ? std::string(found->unixPath) : "");
            continue;
        }
        // Reported without ending the test, so the rows that follow still run, and found is not
        // read while it is empty.
        if (!found) {
            ADD_FAILURE() << "no browser found";
            continue;
        }
        // The same file, whichever drive letter Wine gives a path it was handed as a Unix one.
        EXPECT_EQ(UnixPathOf(found->windowsPath), UnixPathOf(root + row.expected));
        // The search runs with underWine set in every row, yet the result's flag depends on the
        // program: a Windows program must come back with it cleared, the shell script with it set.
        EXPECT_EQ(!found->underWine, row.handleRoad);
    }
    ::SetEnvironmentVariableW(L"DJ_DISCOVERY_PREFIX", nullptr);
}

}  // namespace
}  // namespace dj::webview
