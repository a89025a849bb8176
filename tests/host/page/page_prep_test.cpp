// Page preparation from real resources of this test program, the page folder with its write-if-changed
// rule, and the user data folder with its probe and the temporary-folder fallback.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <string>

#include "host/page/page_prepare.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace dj {
namespace {

constexpr wchar_t kAppTitle[] = L"Benchkit 工具";
const std::wstring kIcon = L"data:image/x-icon;base64,AAABAAEAEBA=";

struct PrepCase {
    const char* name;
    int pageId;
    int iconId;
    const wchar_t* cliName;
    std::wstring title;
    std::wstring cli;
    std::wstring page;  // empty: not compared
};

TEST(PagePrep, PreparationTable) {
    HMODULE self = ::GetModuleHandleW(nullptr);
    const PrepCase cases[] = {
        {"full page, two icon placeholders", 100, 2, nullptr, L"Prep · 测试", L"Prep.exe",
         L"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Prep · 测试</title><meta "
         L"name=\"tool-cli\" "
         L"content=\"Prep.exe\"><link rel=\"icon\" href=\"" +
             kIcon + L"\"></head><body><img src=\"" + kIcon + L"\"></body></html>"},
        {"no icon resource: placeholders become empty", 101, 0, nullptr, kAppTitle, L"x.exe",
         L"<html><head><meta name=\"tool-cli\" content=\"x.exe\"></head><body></body></html>"},
        {"icon id that does not exist", 101, 77, nullptr, kAppTitle, L"x.exe",
         L"<html><head><meta name=\"tool-cli\" content=\"x.exe\"></head><body></body></html>"},
        {"empty title", 102, 2, nullptr, kAppTitle, L"", L""},
        {"no cli meta tag", 103, 2, nullptr, L"NoCli", L"", L""},
        {"configured cli name wins", 100, 2, L"Other.exe", L"Prep · 测试", L"Other.exe", L""},
        {"configured empty cli name wins", 100, 2, L"", L"Prep · 测试", L"", L""},
        {"byte-order mark kept, invalid byte replaced", 104, 0, nullptr, L"bom \xFFFD", L"",
         L"\xFEFF<title>bom \xFFFD</title>"},
        {"no page", 199, 2, nullptr, kAppTitle, L"", L""},
    };
    for (const auto& c : cases) {
        const PreparedPage prepared = PreparePageFrom(self, c.pageId, c.iconId, c.cliName, kAppTitle);
        EXPECT_EQ(prepared.windowTitle, c.title) << c.name;
        EXPECT_EQ(prepared.cliName, c.cli) << c.name;
        if (!c.page.empty()) {
            EXPECT_EQ(prepared.page, c.page) << c.name;
        }
    }
    EXPECT_TRUE(PreparePageFrom(self, 199, 2, nullptr, kAppTitle).page.empty());
}

FILETIME WriteTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}
bool SameTime(FILETIME a, FILETIME b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

TEST(PagePrep, PageFolderIsWrittenOnceAndOnlyRewrittenWhenChanged) {
    test::TempFolder base(L"djprep");
    const std::wstring page = L"<html><head><title>页</title></head></html>";
    const std::wstring folder = PreparePageFolderIn(base.Path(), L"Tool", page, "kit();", "b{}");
    ASSERT_EQ(folder, base.Path() + L"\\Tool\\web");
    EXPECT_EQ(test::ReadFileBytes(folder + L"\\index.html"),
              "<html><head><title>\xe9\xa1\xb5</title></head></html>");
    EXPECT_EQ(test::ReadFileBytes(folder + L"\\app.js"), "kit();");
    EXPECT_EQ(test::ReadFileBytes(folder + L"\\app.css"), "b{}");

    // Make the times recognisably old, then prepare again with the same texts: nothing is written.
    const FILETIME old{0x12345678, 0x01D00000};
    for (const wchar_t* name : {L"\\index.html", L"\\app.js", L"\\app.css"}) {
        HANDLE file = ::CreateFileW((folder + name).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ::SetFileTime(file, nullptr, nullptr, &old);
        ::CloseHandle(file);
    }
    EXPECT_EQ(PreparePageFolderIn(base.Path(), L"Tool", page, "kit();", "b{}"), folder);
    for (const wchar_t* name : {L"\\index.html", L"\\app.js", L"\\app.css"})
        EXPECT_TRUE(SameTime(WriteTime(folder + name), old)) << name;

    // A changed kit rewrites that file only.
    EXPECT_EQ(PreparePageFolderIn(base.Path(), L"Tool", page, "kit2();", "b{}"), folder);
    EXPECT_EQ(test::ReadFileBytes(folder + L"\\app.js"), "kit2();");
    EXPECT_FALSE(SameTime(WriteTime(folder + L"\\app.js"), old));
    EXPECT_TRUE(SameTime(WriteTime(folder + L"\\app.css"), old));
    // A shorter content replaces the file whole.
    EXPECT_TRUE(WriteIfChanged(folder + L"\\app.css", "b"));
    EXPECT_EQ(test::ReadFileBytes(folder + L"\\app.css"), "b");
    EXPECT_FALSE(WriteIfChanged(folder + L"\\app.css", "b"));
}

struct FolderCase {
    const char* name;
    const wchar_t* blocker;  // a path below base made into a file or folder that blocks the write
    bool blockerIsFolder;
    bool pageEmpty;
    bool served;
};

TEST(PagePrep, PageFolderFallbacks) {
    const FolderCase cases[] = {
        {"writable", nullptr, false, false, true},
        {"tool folder is a file: page loaded as a string", L"Tool", false, false, false},
        {"web folder is a file", L"Tool\\web", false, false, false},
        {"index.html cannot be written", L"Tool\\web\\index.html", true, false, false},
        {"app.css cannot be written", L"Tool\\web\\app.css", true, false, false},
        {"no page: no folder", nullptr, false, true, false},
    };
    for (const auto& c : cases) {
        test::TempFolder base(L"djprep");
        if (c.blocker) {
            const std::wstring path = base.Child(c.blocker);
            const size_t slash = path.rfind(L'\\');
            ::SHCreateDirectoryExW(nullptr, path.substr(0, slash).c_str(), nullptr);
            if (c.blockerIsFolder) {
                ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr)) << c.name;
            } else {
                ASSERT_TRUE(test::WriteFileBytes(path, "x")) << c.name;
            }
        }
        const std::wstring folder =
            PreparePageFolderIn(base.Path(), L"Tool", c.pageEmpty ? L"" : L"<p>", "k", "c");
        EXPECT_EQ(!folder.empty(), c.served) << c.name;
    }
    EXPECT_TRUE(PreparePageFolderIn(L"", L"Tool", L"<p>", "k", "c").empty());
}

TEST(PagePrep, UserDataFolderFallsBackToTheTemporaryFolder) {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    test::TempFolder base(L"djudf");
    const std::wstring name = L"Benchweb\\PrepTest" + std::to_wstring(::GetCurrentProcessId());

    EXPECT_EQ(UserDataFolderIn(base.Path(), name), base.Child(name));
    EXPECT_EQ(::GetFileAttributesW((base.Child(name) + L"\\~w.tmp").c_str()), INVALID_FILE_ATTRIBUTES);

    // A folder in which no file can be created: the probe fails. (A folder standing where the probe file
    // goes blocks it for every user, root included, where a read-only attribute would not.)
    test::TempFolder readOnly(L"djudf");
    ::SHCreateDirectoryExW(nullptr, (readOnly.Child(name) + L"\\~w.tmp").c_str(), nullptr);
    const std::wstring fallback = UserDataFolderIn(readOnly.Path(), name);
    EXPECT_EQ(fallback, std::wstring(temp) + name);
    EXPECT_NE(::GetFileAttributesW(fallback.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // The folder itself cannot be made (a file stands there).
    test::TempFolder blocked(L"djudf");
    ::CreateDirectoryW(blocked.Child(L"Benchweb").c_str(), nullptr);
    ASSERT_TRUE(test::WriteFileBytes(blocked.Child(name), "x"));
    EXPECT_EQ(UserDataFolderIn(blocked.Path(), name), std::wstring(temp) + name);

    // No local application data folder at all.
    EXPECT_EQ(UserDataFolderIn(L"", name), std::wstring(temp) + name);
    test::RemoveTree(std::wstring(temp) + name);
}

}  // namespace
}  // namespace dj
