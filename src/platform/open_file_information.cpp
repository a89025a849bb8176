#include "platform/open_file_information.h"

#include <winternl.h>

namespace dj {
namespace {

// The file index has no class of its own among GetFileInformationByHandleEx's: it is the file system's
// internal information, which ntdll gives.
constexpr int kFileInternalInformation = 6;

struct FileInternalInformation {
    LARGE_INTEGER indexNumber;
};

FILETIME FileTimeOf(const LARGE_INTEGER& time) {
    FILETIME converted;
    converted.dwLowDateTime = static_cast<DWORD>(time.QuadPart & 0xFFFFFFFF);
    converted.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(time.QuadPart) >> 32);
    return converted;
}

}  // namespace

bool ReadOpenFileInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)) ||
        !::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof(standard))) {
        return false;
    }
    IO_STATUS_BLOCK status{};
    FileInternalInformation internal{};
    const NTSTATUS queried =
        ::NtQueryInformationFile(file, &status, &internal, sizeof(internal),
                                 static_cast<FILE_INFORMATION_CLASS>(kFileInternalInformation));
    if (queried < 0) {
        ::SetLastError(::RtlNtStatusToDosError(queried));
        return false;
    }
    info = BY_HANDLE_FILE_INFORMATION{};
    info.dwFileAttributes = basic.FileAttributes;
    info.ftCreationTime = FileTimeOf(basic.CreationTime);
    info.ftLastAccessTime = FileTimeOf(basic.LastAccessTime);
    info.ftLastWriteTime = FileTimeOf(basic.LastWriteTime);
    const auto size = static_cast<unsigned long long>(standard.EndOfFile.QuadPart);
    info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
    info.nNumberOfLinks = standard.NumberOfLinks;
    const auto index = static_cast<unsigned long long>(internal.indexNumber.QuadPart);
    info.nFileIndexHigh = static_cast<DWORD>(index >> 32);
    info.nFileIndexLow = static_cast<DWORD>(index & 0xFFFFFFFF);
    return true;
}

}  // namespace dj
