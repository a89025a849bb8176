#pragma once
// Where the tests find the source tree, the build tree and the program (Windows paths under Wine).
#include <string>
#include <string_view>

namespace dj::test {

std::wstring SourcePath(std::wstring_view relative);  // relative to the repository, '/' separated
std::wstring BinaryPath(std::wstring_view relative);  // relative to the build folder
std::wstring AppExePath();                            // the built Deskjotter.exe
std::string ReadFileBytes(const std::wstring& path);  // empty when unreadable

}  // namespace dj::test
