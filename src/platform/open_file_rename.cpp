#include "platform/open_file_rename.h"

#include <algorithm>
#include <vector>

namespace dj {
namespace {

bool IsAbsolutePath(const std::wstring& path) {
    return (path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
           path.rfind(L"\\\\", 0) == 0;
}

}  // namespace

bool RenameOpenFile(HANDLE file, const std::wstring& target) {
    if (!IsAbsolutePath(target)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const size_t nameBytes = target.size() * sizeof(wchar_t);
    if (nameBytes > MAXDWORD - sizeof(FILE_RENAME_INFO)) return false;
    // FILE_RENAME_INFO ends in a one-unit name array: room for the whole name and its terminator, aligned
    // for the handle inside.
    const size_t bytes = sizeof(FILE_RENAME_INFO) + nameBytes;
    std::vector<unsigned long long> storage(
        (bytes + sizeof(unsigned long long) - 1) / sizeof(unsigned long long), 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(target.begin(), target.end(), info->FileName);
    return ::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(bytes)) != 0;
}

}  // namespace dj
