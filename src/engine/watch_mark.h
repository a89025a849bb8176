#pragma once
// The mark a folder watch sends behind a command's changes, so that it knows when they have all come in.
//
// Under Wine the system's change reports do not reach a watch at once. The Wine server reads the Linux file
// notifications of every watch of the prefix from one queue, a part at a time between its other requests,
// so a change made just before a command may still wait in that queue when the command's round through the
// watch is served (seen under a full parallel test run). The queue keeps its order, though: the mark is a
// file in a private folder of ours, watched by the same thread as the notes, and once its rename has come
// back, every change made before the rename has been reported to the notes' watch too. On Windows, whose
// reports arrive as the change is made, it costs one rename.
#include <windows.h>

#include <string>

#include "engine/folder_change_read.h"
#include "platform/unique_handle.h"

namespace dj {

class WatchMark {
  public:
    WatchMark() = default;
    ~WatchMark() { Stop(); }
    WatchMark(const WatchMark&) = delete;
    WatchMark& operator=(const WatchMark&) = delete;

    // Makes the private folder (in the temporary folder) with the mark in it. False when any of it fails;
    // nothing is left then.
    bool Start();
    // Removes the mark and its folder: the watching thread has ended, or never started.
    void Stop();

    // The rest on the watching thread only.
    // Issues the first read of the folder's changes.
    bool BeginReading();
    // Signalled when a read of the folder's changes has completed; then TakeRead.
    HANDLE ReadDone() const { return read_.Done(); }
    // Renames the mark to a name it never had; false when the system refused.
    bool Move();
    // The completed read: the latest of the Moves whose name it reported the mark under (0: none). Issues
    // the next read; false in issued when that failed.
    unsigned long long TakeRead(bool& issued);
    // How many times Move has renamed the mark.
    unsigned long long Moves() const { return moves_; }

  private:
    static std::wstring NameOf(unsigned long long moves);

    std::wstring folder_;
    FolderChangeRead read_;
    UniqueFile mark_;
    unsigned long long moves_ = 0;  // the mark is named after the renames so far
};

}  // namespace dj
