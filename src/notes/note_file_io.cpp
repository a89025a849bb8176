#include "notes/note_file_io.h"

#include "notes/note_store.h"
#include "platform/unique_handle.h"

namespace dj {

bool ReadNoteFile(const std::wstring& path, std::string& bytes) {
    bytes.clear();
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > kMaxNoteFileBytes) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() &&
        !::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
        bytes.clear();
        return false;
    }
    bytes.resize(read);  // the file may have shrunk since its size was taken
    return true;
}

bool WriteFlushedFile(const std::wstring& path, const std::string& bytes) {
    bool written = false;
    {
        UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;  // nothing was created, nothing to remove
        DWORD count = 0;
        written = bytes.size() <= MAXDWORD &&
                  ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr) &&
                  count == bytes.size() && ::FlushFileBuffers(file.Get());
    }
    if (!written) ::DeleteFileW(path.c_str());
    return written;
}

namespace {

bool IsBusyError(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

}  // namespace

RenameOutcome TryReplaceFile(const std::wstring& source, const std::wstring& target) {
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return RenameOutcome::Done;
    }
    const DWORD moveError = ::GetLastError();
    if (!IsBusyError(moveError)) return RenameOutcome::Failed;
    // A reader that opened the target with delete sharing (indexers, sync tools) makes the rename fail with
    // access denied on older Windows and under Wine, while ReplaceFileW swaps the files all the same. It
    // needs absolute paths, which the store's are.
    if (::ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
        return RenameOutcome::Done;
    }
    return RenameOutcome::Busy;
}

}  // namespace dj
