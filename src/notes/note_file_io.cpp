#include "notes/note_file_io.h"

#include "notes/note_store.h"
#include "platform/open_file_information.h"
#include "platform/open_file_rename.h"
#include "platform/unique_handle.h"

namespace dj {

bool ReadNoteFile(const std::wstring& path, std::string& bytes, BY_HANDLE_FILE_INFORMATION* opened) {
    bytes.clear();
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!ReadOpenFileInformation(file.Get(), info)) return false;
    const unsigned long long size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > kMaxNoteFileBytes) return false;
    if (opened) *opened = info;
    bytes.resize(static_cast<size_t>(size));
    DWORD read = 0;
    if (!bytes.empty() &&
        !::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
        bytes.clear();
        return false;
    }
    bytes.resize(read);  // the file may have shrunk since its size was taken
    return true;
}

UniqueFile WriteFlushedFile(const std::wstring& path, const std::string& bytes) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return file;  // nothing was created, nothing to remove
    DWORD count = 0;
    const bool written =
        bytes.size() <= MAXDWORD &&
        ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr) &&
        count == bytes.size() && ::FlushFileBuffers(file.Get());
    if (written) return file;
    file.Reset();
    ::DeleteFileW(path.c_str());
    return file;
}

namespace {

bool IsBusyError(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// ReplaceFileW swaps the files where a reader holds the target open with delete sharing.
RenameOutcome ReplaceHeldTarget(const std::wstring& source, const std::wstring& target) {
    // A reader that opened the target with delete sharing (indexers, sync tools) makes the rename fail with
    // access denied on older Windows and under Wine, while ReplaceFileW swaps the files all the same. It
    // needs absolute paths, which the store's are.
    if (::ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
        return RenameOutcome::Done;
    }
    return RenameOutcome::Busy;
}

}  // namespace

RenameOutcome TryReplaceFile(const std::wstring& source, const std::wstring& target) {
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return RenameOutcome::Done;
    }
    if (!IsBusyError(::GetLastError())) return RenameOutcome::Failed;
    return ReplaceHeldTarget(source, target);
}

RenameOutcome TryReplaceFile(UniqueFile& openSource, const std::wstring& source, const std::wstring& target,
                             BY_HANDLE_FILE_INFORMATION* placed, bool* placedKnown) {
    if (placedKnown) *placedKnown = false;
    // Within one volume, as here, a rename is what MoveFileExW does too, after opening the file again and
    // looking at both names: under Wine those steps cost as much as the rename itself.
    const bool renamed = openSource && RenameOpenFile(openSource.Get(), target);
    const DWORD error = renamed ? ERROR_SUCCESS : ::GetLastError();
    if (renamed && placed && placedKnown) *placedKnown = ReadOpenFileInformation(openSource.Get(), *placed);
    openSource.Reset();
    if (renamed) return RenameOutcome::Done;
    if (IsBusyError(error)) return ReplaceHeldTarget(source, target);
    // Whatever else kept the handle's rename from working (an older system, a file system without it), the
    // rename by name may still do.
    return TryReplaceFile(source, target);
}

}  // namespace dj
