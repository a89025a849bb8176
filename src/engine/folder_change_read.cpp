#include "engine/folder_change_read.h"

namespace dj {

bool FolderChangeRead::Open(const std::wstring& folder, bool subtree, DWORD filter, DWORD bufferBytes) {
    Close();
    if (!done_) done_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done_) return false;
    directory_.Reset(::CreateFileW(
        folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    if (!directory_) return false;
    subtree_ = subtree;
    filter_ = filter;
    buffer_.assign((bufferBytes + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    overlapped_ = OVERLAPPED{};
    return true;
}

void FolderChangeRead::Close() {
    if (!directory_) return;
    // Returns at once for a read that has completed already (or was never issued).
    ::CancelIoEx(directory_.Get(), &overlapped_);
    DWORD ignored = 0;
    ::GetOverlappedResult(directory_.Get(), &overlapped_, &ignored, TRUE);
    directory_.Reset();
}

bool FolderChangeRead::Issue() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = done_.Get();
    ::ResetEvent(done_.Get());
    return ::ReadDirectoryChangesW(directory_.Get(), buffer_.data(),
                                   static_cast<DWORD>(buffer_.size() * sizeof(DWORD)), subtree_, filter_,
                                   nullptr, &overlapped_, nullptr) != 0;
}

bool FolderChangeRead::Take(std::vector<FolderChange>& changes) {
    DWORD bytes = 0;
    // ERROR_NOTIFY_ENUM_DIR, or an empty answer: the system could not keep every change.
    if (!::GetOverlappedResult(directory_.Get(), &overlapped_, &bytes, FALSE) || bytes == 0) return false;
    const auto* at = reinterpret_cast<const BYTE*>(buffer_.data());
    for (;;) {
        const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
        changes.push_back(
            {std::wstring(record->FileName, record->FileNameLength / sizeof(WCHAR)), record->Action});
        if (record->NextEntryOffset == 0) break;
        at += record->NextEntryOffset;
    }
    return true;
}

}  // namespace dj
