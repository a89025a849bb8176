#include "engine/folder_watch.h"

#include <atomic>
#include <chrono>

namespace dj {

namespace {
constexpr DWORD kWatchFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                               FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                               FILE_NOTIFY_CHANGE_CREATION;

// How long a round waits for its mark to come back. Past it the round cannot vouch for the changes, so the
// owner lists the folder, and the next round may begin: a mark that never comes back (the Linux queue of
// notifications overflowed, and dropped it with others) holds up no later command. Below the owner's own
// wait, so that the command it answers learns of it.
constexpr DWORD kMarkWaitMs = 1500;
// Rounds on their way at most: a stream of asks renames the mark no faster than its renames come back.
constexpr size_t kMostRoundsOnTheirWay = 4;

// Shared by all watches in the process and used up by the first read issued after it is set, which
// may be the one in Start.
std::atomic<bool> g_refuseNextRead{false};
}  // namespace

void FolderWatch::RefuseNextReadForTests() {
    g_refuseNextRead = true;
}

bool FolderWatch::Watching() const {
    std::lock_guard<std::mutex> hold(lock_);
    return !ended_;
}

bool FolderWatch::Start(const std::wstring& folder, HWND notifyWindow, UINT notifyMessage,
                        DWORD bufferBytes) {
    Stop();
    if (!read_.Open(folder, true, kWatchFilter, bufferBytes)) return false;
    if (!stop_) stop_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!sync_) sync_.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!served_) served_.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!begun_) begun_.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!stop_ || !sync_ || !served_ || !begun_ || !mark_.Start()) {
        read_.Close();
        return false;
    }
    ::ResetEvent(stop_.Get());
    notifyWindow_ = notifyWindow;
    notifyMessage_ = notifyMessage;
    rounds_.clear();
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Tickets that a round of the watch before did not serve get one of this one.
        roundAsked_ = syncServed_;
        taken_ += changes_.size();
        changes_.clear();
        incomplete_ = ended_ = noticePosted_ = false;
    }
    thread_.Reset(::CreateThread(nullptr, 0, &FolderWatch::ThreadMain, this, 0, nullptr));
    if (thread_) {
        // The first reads are issued before Start returns: from here on no change is missed.
        HANDLE begun[2] = {begun_.Get(), thread_.Get()};
        ::WaitForMultipleObjects(2, begun, FALSE, INFINITE);
        if (Watching()) return true;
    }
    Stop();
    std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
    return false;
}

void FolderWatch::Stop() {
    if (thread_) {
        ::SetEvent(stop_.Get());
        ::WaitForSingleObject(thread_.Get(), INFINITE);  // its waits all include the stop event
        thread_.Reset();
    }
    mark_.Stop();
    read_.Close();
}

DWORD WINAPI FolderWatch::ThreadMain(void* self) {
    static_cast<FolderWatch*>(self)->Run();
    return 0;
}

bool FolderWatch::Issue() {
    if (g_refuseNextRead.exchange(false)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return read_.Issue();
}

// Takes the finished read's records and issues the next read.
void FolderWatch::TakeCompleted() {
    std::vector<FolderChange> found;
    const bool whole = read_.Take(found);
    const bool reissued = Issue();
    bool post = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (FolderChange& change : found) changes_.push_back(std::move(change));
        if (!whole || !reissued) incomplete_ = true;
        if (!reissued) ended_ = true;
        post = !noticePosted_;
        noticePosted_ = true;
    }
    if (post && notifyWindow_) ::PostMessageW(notifyWindow_, notifyMessage_, 0, 0);
}

void FolderWatch::Run() {
    // Every read is issued on this thread: the system delivers a read's completion to the thread that
    // issued it, and a round relies on the folder's and the mark's arriving in the order of their changes
    // (EndRound).
    const bool reading = Issue() && mark_.BeginReading();
    if (!reading) {
        std::lock_guard<std::mutex> hold(lock_);
        ended_ = true;
    }
    ::SetEvent(begun_.Get());
    // The mark and the asks go before the folder's reads, which a stream of changes would otherwise keep
    // first in line: a round takes those reads at its end in any case.
    HANDLE waits[4] = {stop_.Get(), mark_.ReadDone(), sync_.Get(), read_.Done()};
    while (reading) {
        // Tickets asked since the last round began, or before this thread began (a restart), get a round.
        if (rounds_.size() < kMostRoundsOnTheirWay) BeginRound();
        DWORD timeout = INFINITE;
        if (!rounds_.empty()) {
            const ULONGLONG now = ::GetTickCount64(), deadline = rounds_.front().deadline;
            timeout = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        const DWORD woke = ::WaitForMultipleObjects(4, waits, FALSE, timeout);
        if (woke == WAIT_OBJECT_0 + 1) {
            TakeMark();
        } else if (woke == WAIT_OBJECT_0 + 2) {
            // An ask: the loop's next turn begins its round.
        } else if (woke == WAIT_OBJECT_0 + 3) {
            TakeCompleted();
        } else if (woke == WAIT_TIMEOUT) {
            const unsigned long long ticket = rounds_.front().ticket;
            rounds_.erase(rounds_.begin());
            EndRound(false, ticket);
        } else {
            break;
        }
        if (ended_) break;
    }
    mark_.Stop();  // before the thread is gone: its read was issued here
    read_.Close();
    {
        std::lock_guard<std::mutex> hold(lock_);
        ended_ = true;
        incomplete_ = true;
    }
    ::SetEvent(served_.Get());
    roundServed_.notify_all();
}

void FolderWatch::BeginRound() {
    unsigned long long ticket = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (syncAsked_ <= roundAsked_) return;  // none waiting
        ticket = roundAsked_ = syncAsked_;
    }
    if (!mark_.Move()) {
        EndRound(false, ticket);  // nothing can vouch for this round
        return;
    }
    rounds_.push_back({mark_.Moves(), ticket, ::GetTickCount64() + kMarkWaitMs});
}

void FolderWatch::TakeMark() {
    bool issued = false;
    const unsigned long long back = mark_.TakeRead(issued);
    if (!issued) {
        // No round can be vouched for any more: the owner lists the folder and starts a new watch.
        std::lock_guard<std::mutex> hold(lock_);
        incomplete_ = true;
        ended_ = true;
    }
    // The renames come back in their order: every round up to the one seen is back.
    unsigned long long served = 0;
    while (!rounds_.empty() && rounds_.front().move <= back) {
        served = rounds_.front().ticket;
        rounds_.erase(rounds_.begin());
    }
    if (served != 0) EndRound(true, served);
}

void FolderWatch::EndRound(bool vouched, unsigned long long ticket) {
    // The mark is back: every change made before it moved has completed the folder's pending read by now,
    // or waits in the system's buffer and completes the next read at once. Waiting runs the completions
    // queued to this thread first, so the loop ends only once they are all taken.
    while (vouched && !ended_ && ::WaitForSingleObject(read_.Done(), 0) == WAIT_OBJECT_0) TakeCompleted();
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!vouched) incomplete_ = true;
        if (ticket > syncServed_) syncServed_ = ticket;
    }
    ::SetEvent(served_.Get());
    roundServed_.notify_all();
}

unsigned long long FolderWatch::AskSync() {
    unsigned long long ticket = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (ended_) return 0;
        // Incremented before use, so the first ticket is 1 and 0 stays free for "not running".
        ticket = ++syncAsked_;
    }
    ::SetEvent(sync_.Get());
    return ticket;
}

bool FolderWatch::Collect(std::vector<FolderChange>& changes, DWORD waitMs, unsigned long long ticket) {
    changes.clear();
    bool asked = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Cleared before the round, so changes taken during it may post a notice although this
        // call already carries them off; the owner can then find an empty list.
        noticePosted_ = false;
        // A ticket beyond those given out came from a watch before this one.
        asked = ticket != 0 && ticket <= syncAsked_;
    }
    if (!asked) ticket = AskSync();
    bool answered = false;
    if (ticket != 0) {
        // One deadline for the whole loop, so repeated wake-ups do not extend the wait. With
        // waitMs 0 the ticket is checked once.
        const ULONGLONG deadline = ::GetTickCount64() + waitMs;
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (ended_) break;
                if (syncServed_ >= ticket) {
                    answered = true;
                    break;
                }
            }
            // A signal left by a sync that an earlier call gave up on only makes this look once more.
            const ULONGLONG now = ::GetTickCount64();
            if (now >= deadline) break;
            ::WaitForSingleObject(served_.Get(), static_cast<DWORD>(deadline - now));
        }
    }
    std::lock_guard<std::mutex> hold(lock_);
    // TakeLocked stands first so that the changes are moved out even when the sync went
    // unanswered.
    return TakeLocked(changes) && answered;
}

bool FolderWatch::TakeCollected(std::vector<FolderChange>& changes) {
    changes.clear();
    std::lock_guard<std::mutex> hold(lock_);
    noticePosted_ = false;
    return TakeLocked(changes) && !ended_;
}

bool FolderWatch::WaitForRound(unsigned long long ticket, DWORD waitMs) {
    std::unique_lock<std::mutex> hold(lock_);
    // A ticket beyond those given out came from a watch before this one.
    if (ticket == 0 || ticket > syncAsked_) return false;
    const bool served = roundServed_.wait_for(hold, std::chrono::milliseconds(waitMs),
                                              [&] { return ended_ || syncServed_ >= ticket; });
    return served && !ended_;
}

bool FolderWatch::PeekCollected(std::vector<FolderChange>& pending, unsigned long long& taken) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (incomplete_ || ended_) return false;
    pending = changes_;
    taken = taken_;
    return true;
}

unsigned long long FolderWatch::Taken() const {
    std::lock_guard<std::mutex> hold(lock_);
    return taken_;
}

bool FolderWatch::TakeLocked(std::vector<FolderChange>& changes) {
    taken_ += changes_.size();
    changes.swap(changes_);
    const bool complete = !incomplete_;
    incomplete_ = false;
    return complete;
}

}  // namespace dj
