/*
 * Builds paths from two directory macros fixed at compile time and reads files whole. The path
 * functions widen the macro's UTF-8 text and let Join turn slashes into backslashes.
 */
#include "support/test_paths.h"

#include <windows.h>

#include "platform/unique_handle.h"

namespace dj::test {

namespace {
std::wstring Widen(const char* text) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    // With -1 as the length, the count includes the terminating null: "abc" reports 4 and the
    // string gets 3 characters.
    std::wstring out(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) ::MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    return out;
}

std::wstring Join(std::wstring base, std::wstring_view relative) {
    for (auto& c : base) c = (c == L'/') ? L'\\' : c;
    std::wstring rel(relative);
    for (auto& c : rel) c = (c == L'/') ? L'\\' : c;
    // An empty relative path gives the base itself, without a trailing backslash.
    return rel.empty() ? base : base + L"\\" + rel;
}
}  // namespace

std::wstring SourcePath(std::wstring_view relative) {
    return Join(Widen(DJ_TEST_SOURCE_DIR), relative);
}
std::wstring BinaryPath(std::wstring_view relative) {
    return Join(Widen(DJ_TEST_BINARY_DIR), relative);
}
std::wstring AppExePath() {
    return BinaryPath(L"bin/Deskjotter.exe");
}

std::string ReadFileBytes(const std::wstring& path) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    // A successful read of zero bytes marks the end of the file.
    while (::ReadFile(file.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

}  // namespace dj::test
