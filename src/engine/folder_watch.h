#pragma once
// Watches a folder and its subfolders for changes of file names, sizes and write times
// (ReadDirectoryChangesW; Wine maps it to the Linux file notifications) on a thread of its own, and collects
// the names that changed. The owner is told by a posted message that names are waiting, and takes them with
// Collect, which first makes sure that every change made before the call (or before an AskSync whose ticket
// it is given) has arrived: the thread renames its mark (watch_mark.h) and waits for the rename to come back.
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/folder_change_read.h"
#include "engine/watch_mark.h"
#include "platform/unique_handle.h"

namespace dj {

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

    // Any thread: asks the watching thread for a round, which takes every change made by now, and returns
    // at once with the ticket that Collect waits for; 0 when the watch is not running. Asked as a request
    // arrives, the round is done while the request travels to the owner.
    unsigned long long AskSync();

    // Moves the changes collected so far into changes, after the watching thread has taken every change
    // made before the call began, or before the AskSync of ticket was made (at most waitMs). False when the
    // watch cannot vouch that the changes are complete: it overflowed (too many changes between two reads),
    // it was lost, or its round did not come back in time. Then the caller must look at the whole folder
    // again; the flag is cleared.
    bool Collect(std::vector<FolderChange>& changes, DWORD waitMs, unsigned long long ticket = 0);
    // The changes collected so far, without a round through the watching thread: what a notice announced.
    // False as for Collect, but for the round's answer.
    bool TakeCollected(std::vector<FolderChange>& changes);

    // Any thread: waits at most waitMs for the round of ticket (an AskSync's) to be served; false when it
    // was not, or the watch ended.
    bool WaitForRound(unsigned long long ticket, DWORD waitMs);
    // Any thread: a copy of the changes collected and not yet taken, and how many changes the owner has
    // taken so far (its Collect and TakeCollected), read together. False when the watch cannot vouch for
    // them (as Collect would answer), or has ended.
    bool PeekCollected(std::vector<FolderChange>& pending, unsigned long long& taken) const;
    // How many changes the owner has taken so far.
    unsigned long long Taken() const;

    // False also once the thread has ended on its own (a read could not be issued again: on Windows the
    // folder was removed), so that the owner starts a new watch instead of relisting for every command.
    bool Watching() const;

    // For tests: the next read the watching thread issues fails, as for a folder that went away.
    static void RefuseNextReadForTests();

  private:
    static DWORD WINAPI ThreadMain(void* self);
    void Run();
    bool Issue();
    void TakeCompleted();
    // The watching thread's rounds, for every ticket asked when each begins. A ticket asked while rounds
    // are on their way begins one of its own at once: waiting for theirs to come back first would make it
    // wait for two.
    void BeginRound();
    void TakeMark();
    // Serves every ticket up to ticket; vouched: its mark came back.
    void EndRound(bool vouched, unsigned long long ticket);
    // Moves changes_ out and clears the overflow flag; true when nothing was lost. lock_ held.
    bool TakeLocked(std::vector<FolderChange>& changes);

    FolderChangeRead read_;
    WatchMark mark_;
    UniqueHandle thread_;
    // Made by the first Start and kept until the object goes: AskSync may signal sync_ from any thread at
    // any time, also while the watch restarts (a signal left then is served by the new thread).
    UniqueHandle stop_, sync_;
    // Set when the thread has served a sync or ended. An event rather than a condition variable: under Wine
    // each of the latter's steps is a call to the Wine server, and every command waits for a sync.
    UniqueHandle served_;
    // Set by the thread once its first reads are issued, or it has ended.
    UniqueHandle begun_;
    HWND notifyWindow_ = nullptr;
    UINT notifyMessage_ = 0;
    // The watching thread's own: the rounds on their way, oldest first, each with the mark's move that
    // begins it, the tickets it serves and until when its mark may take to come back; and the last ticket
    // a round was begun for.
    struct Round {
        unsigned long long move = 0;
        unsigned long long ticket = 0;
        ULONGLONG deadline = 0;
    };
    std::vector<Round> rounds_;  // four at most
    unsigned long long roundAsked_ = 0;

    mutable std::mutex lock_;
    std::vector<FolderChange> changes_;
    // Never reset, so that a ticket given out before a restart is served by the next thread.
    unsigned long long syncAsked_ = 0, syncServed_ = 0;
    // Changes moved out to the owner (or dropped by a restart, which the owner follows with a relisting).
    unsigned long long taken_ = 0;
    // Woken with served_, for the waiters of WaitForRound: any number of threads, where served_ wakes one.
    std::condition_variable roundServed_;
    bool incomplete_ = false;  // overflowed or lost since the last Collect
    bool ended_ = true;        // no thread runs its loop
    bool noticePosted_ = false;
};

}  // namespace dj
