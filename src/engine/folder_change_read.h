#pragma once
// Reading one folder's changes with ReadDirectoryChangesW, one read at a time, each completing into an
// event: what the folder watch and its mark share. The reads are issued and taken on one thread, which also
// closes the folder once it has issued a read: the system delivers a read's completion to that thread.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace dj {

// One changed name, relative to the watched folder ("a.note", "trash\b.note").
struct FolderChange {
    std::wstring path;
    DWORD action = 0;  // FILE_ACTION_*
};

class FolderChangeRead {
  public:
    FolderChangeRead() = default;
    ~FolderChangeRead() { Close(); }
    FolderChangeRead(const FolderChangeRead&) = delete;
    FolderChangeRead& operator=(const FolderChangeRead&) = delete;

    // Opens folder for reading the changes that filter names (FILE_NOTIFY_CHANGE_*), of its subfolders too
    // when subtree is set. bufferBytes: what the system holds between two reads; fewer overflow sooner.
    bool Open(const std::wstring& folder, bool subtree, DWORD filter, DWORD bufferBytes);
    // Ends a pending read and closes the folder.
    void Close();

    // Signalled once the issued read has completed; made by the first Open, kept until the object goes.
    HANDLE Done() const { return done_.Get(); }
    bool Issue();
    // Appends the completed read's records to changes. False when changes were lost: the system's buffer
    // overflowed (too many changes between two reads), or the read failed.
    bool Take(std::vector<FolderChange>& changes);

  private:
    UniqueFile directory_;
    UniqueHandle done_;
    std::vector<DWORD> buffer_;  // DWORD-aligned, as the records require
    OVERLAPPED overlapped_{};
    bool subtree_ = false;
    DWORD filter_ = 0;
};

}  // namespace dj
