#pragma once
// Watches a folder and its subfolders for changes of file names, sizes and write times
// (ReadDirectoryChangesW; Wine maps it to the Linux file notifications) on a thread of its own, and collects
// the names that changed. The owner is told by a posted message that names are waiting, and takes them with
// Collect, which first makes sure that every change made before the call has arrived.
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace dj {

// One changed name, relative to the watched folder ("a.note", "trash\b.note").
struct FolderChange {
    std::wstring path;
    DWORD action = 0;  // FILE_ACTION_*
};

class FolderWatch {
  public:
    FolderWatch() = default;
    ~FolderWatch() { Stop(); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // notifyWindow gets notifyMessage posted (once until the next Collect) whenever changes are waiting.
    // bufferBytes: the system's buffer of changes between two reads; smaller overflows sooner (tests).
    bool Start(const std::wstring& folder, HWND notifyWindow, UINT notifyMessage, DWORD bufferBytes = 65536);
    void Stop();

    // Moves the changes collected so far into changes, after the watching thread has taken every change
    // that had reached the system when the call began (at most waitMs). False when the watch cannot vouch
    // that the changes are complete: it overflowed (too many changes between two reads), it was lost, or
    // it did not answer in time. Then the caller must look at the whole folder again; the flag is cleared.
    bool Collect(std::vector<FolderChange>& changes, DWORD waitMs);

    bool Watching() const { return thread_.Valid(); }

  private:
    static DWORD WINAPI ThreadMain(void* self);
    void Run();
    bool Issue();
    void TakeCompleted();

    UniqueFile directory_;
    UniqueHandle thread_;
    UniqueHandle stop_, sync_, readDone_;
    // Set when the thread has served a sync or ended. An event rather than a condition variable: under Wine
    // each of the latter's steps is a call to the Wine server, and every command waits for a sync.
    UniqueHandle served_;
    HWND notifyWindow_ = nullptr;
    UINT notifyMessage_ = 0;
    std::vector<DWORD> buffer_;  // DWORD-aligned, as the records require
    OVERLAPPED overlapped_{};

    std::mutex lock_;
    std::vector<FolderChange> changes_;
    unsigned long long syncAsked_ = 0, syncServed_ = 0;
    bool incomplete_ = false;  // overflowed or lost since the last Collect
    bool ended_ = false;       // the thread has left its loop
    bool noticePosted_ = false;
};

}  // namespace dj
