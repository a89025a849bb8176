// What a note's stamp is read from: the cheaper reading of an open file gives what GetFileInformationByHandle
// gives of it (its volume's serial number aside), for the kinds of handle and file the store has.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/open_file_information.h"
#include "platform/unique_handle.h"
#include "support/temp_folder.h"

namespace dj::test {
namespace {

void ExpectSameInformation(HANDLE file, const char* what) {
    SCOPED_TRACE(what);
    BY_HANDLE_FILE_INFORMATION expected{}, read{};
    ASSERT_TRUE(::GetFileInformationByHandle(file, &expected));
    ASSERT_TRUE(ReadOpenFileInformation(file, read));
    EXPECT_EQ(read.dwFileAttributes, expected.dwFileAttributes);
    EXPECT_EQ(::CompareFileTime(&read.ftCreationTime, &expected.ftCreationTime), 0);
    EXPECT_EQ(::CompareFileTime(&read.ftLastWriteTime, &expected.ftLastWriteTime), 0);
    EXPECT_EQ(read.nFileSizeHigh, expected.nFileSizeHigh);
    EXPECT_EQ(read.nFileSizeLow, expected.nFileSizeLow);
    EXPECT_EQ(read.nNumberOfLinks, expected.nNumberOfLinks);
    EXPECT_EQ(read.nFileIndexHigh, expected.nFileIndexHigh);
    EXPECT_EQ(read.nFileIndexLow, expected.nFileIndexLow);
    EXPECT_NE(read.nFileIndexHigh | read.nFileIndexLow, 0u);
}

TEST(OpenFileInformation, MatchesTheSystemsWholeReading) {
    TempFolder folder(L"dj-open-info");
    const std::wstring a = folder.Child(L"a.note"), b = folder.Child(L"b.note");
    ASSERT_TRUE(WriteFileBytes(a, std::string(70000, 'a')));
    ASSERT_TRUE(WriteFileBytes(b, ""));
    struct Case {
        const char* what;
        const std::wstring* path;
        DWORD access;
        DWORD attributes;
    } const cases[] = {
        {"a reader of a long file", &a, GENERIC_READ, 0},
        {"a reader of an empty file", &b, GENERIC_READ, 0},
        {"attributes only", &a, FILE_READ_ATTRIBUTES, 0},
        {"a folder", &folder.Path(), FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS},
    };
    for (const Case& c : cases) {
        UniqueFile file(::CreateFileW(c.path->c_str(), c.access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | c.attributes, nullptr));
        ASSERT_TRUE(file) << c.what;
        ExpectSameInformation(file.Get(), c.what);
    }
    // A file being written, as a save has it just before its rename: the size it has grown to.
    UniqueFile written(::CreateFileW(folder.Child(L"c.note").c_str(),
                                     GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(written);
    DWORD count = 0;
    ASSERT_TRUE(::WriteFile(written.Get(), "12345", 5, &count, nullptr));
    ASSERT_TRUE(::FlushFileBuffers(written.Get()));
    ExpectSameInformation(written.Get(), "a file being written");
    BY_HANDLE_FILE_INFORMATION read{};
    ASSERT_TRUE(ReadOpenFileInformation(written.Get(), read));
    EXPECT_EQ(read.nFileSizeLow, 5u);
}

TEST(OpenFileInformation, AClosedHandleIsRefused) {
    BY_HANDLE_FILE_INFORMATION read{};
    EXPECT_FALSE(ReadOpenFileInformation(INVALID_HANDLE_VALUE, read));
}

}  // namespace
}  // namespace dj::test
