/*
 * Collects the changes below a folder on a thread of its own and hands them to an owner. Start
 * opens the folder, issues the first overlapped read and creates the thread; Run then waits for a
 * stop, a finished read or a sync, and TakeCompleted copies the records into changes_ and issues
 * the next read. AskSync and Collect use numbered tickets to learn that the thread has drained
 * what was waiting. The collected list, tickets and flags are shared under lock_, while the buffer
 * and overlapped_ belong to the pending read.
 */
#include "engine/folder_watch.h"

#include <atomic>

namespace dj {

namespace {
constexpr DWORD kWatchFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                               FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                               FILE_NOTIFY_CHANGE_CREATION;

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
    // Backup semantics are required to open a directory at all, and overlapped mode lets the
    // thread wait for a read together with the other events. Sharing everything keeps others free
    // to write, rename and delete there.
    directory_.Reset(::CreateFileW(
        folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    if (!directory_) return false;
    // stop_ and readDone_ are manual-reset, so looking at them does not consume them; Issue clears
    // readDone_ for each read. sync_ and served_ are auto-reset, so one wait takes the signal.
    if (!stop_) stop_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!sync_) sync_.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!readDone_) readDone_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!served_) served_.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!stop_ || !sync_ || !readDone_ || !served_) return false;
    ::ResetEvent(stop_.Get());
    notifyWindow_ = notifyWindow;
    notifyMessage_ = notifyMessage;
    // Rounded up to whole DWORDs: 5 bytes give (5 + 3) / 4 = 2 elements, a buffer of 8 bytes.
    buffer_.assign((bufferBytes + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    {
        std::lock_guard<std::mutex> hold(lock_);
        changes_.clear();
        incomplete_ = ended_ = noticePosted_ = false;
    }
    // ended_ was cleared above, so a failed start must set it again; otherwise AskSync would hand
    // out tickets that no thread serves.
    const auto fail = [this] {
        std::lock_guard<std::mutex> hold(lock_);
        ended_ = true;
        return false;
    };
    // The first read is issued before Start returns: from here on no change is missed.
    if (!Issue()) {
        directory_.Reset();
        return fail();
    }
    thread_.Reset(::CreateThread(nullptr, 0, &FolderWatch::ThreadMain, this, 0, nullptr));
    if (!thread_) {
        ::CancelIoEx(directory_.Get(), &overlapped_);
        // Cancelling only requests the end of the read. Until it has completed the system may
        // still write to buffer_ and overlapped_, hence the wait before anything is released.
        DWORD ignored = 0;
        ::GetOverlappedResult(directory_.Get(), &overlapped_, &ignored, TRUE);
        directory_.Reset();
        return fail();
    }
    return true;
}

void FolderWatch::Stop() {
    if (thread_) {
        ::SetEvent(stop_.Get());
        ::WaitForSingleObject(thread_.Get(), INFINITE);  // its waits all include the stop event
        thread_.Reset();
    }
    // Closed only after the thread has ended, since its loop and its final cancel use this handle.
    directory_.Reset();
}

DWORD WINAPI FolderWatch::ThreadMain(void* self) {
    static_cast<FolderWatch*>(self)->Run();
    return 0;
}

// Reuses overlapped_ and buffer_, so the previous read must be finished and its records copied
// out. True means the read is pending, not that changes have arrived.
bool FolderWatch::Issue() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = readDone_.Get();
    ::ResetEvent(readDone_.Get());
    if (g_refuseNextRead.exchange(false)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return ::ReadDirectoryChangesW(directory_.Get(), buffer_.data(),
                                   static_cast<DWORD>(buffer_.size() * sizeof(DWORD)), TRUE, kWatchFilter,
                                   nullptr, &overlapped_, nullptr) != 0;
}

// Takes the finished read's records and issues the next read.
void FolderWatch::TakeCompleted() {
    DWORD bytes = 0;
    const BOOL done = ::GetOverlappedResult(directory_.Get(), &overlapped_, &bytes, FALSE);
    std::vector<FolderChange> found;
    bool overflowed = !done || bytes == 0;  // ERROR_NOTIFY_ENUM_DIR or an empty answer: changes were lost
    if (done && bytes > 0) {
        const auto* at = reinterpret_cast<const BYTE*>(buffer_.data());
        for (;;) {
            const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
            // FileNameLength counts bytes and the name has no terminator, so the length is passed
            // explicitly: 12 bytes are 6 characters.
            found.push_back(
                {std::wstring(record->FileName, record->FileNameLength / sizeof(WCHAR)), record->Action});
            if (record->NextEntryOffset == 0) break;
            at += record->NextEntryOffset;
        }
    }
    // Issued only after the records are copied, because the new read overwrites the buffer, but
    // before taking the lock, to keep the time without a pending read short.
    const bool reissued = Issue();
    bool post = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (FolderChange& change : found) changes_.push_back(std::move(change));
        if (overflowed || !reissued) incomplete_ = true;
        if (!reissued) ended_ = true;
        // Only the first batch since the owner last collected posts a message; later ones join the
        // same list silently.
        post = !noticePosted_;
        noticePosted_ = true;
    }
    if (post && notifyWindow_) ::PostMessageW(notifyWindow_, notifyMessage_, 0, 0);
}

void FolderWatch::Run() {
    HANDLE waits[3] = {stop_.Get(), readDone_.Get(), sync_.Get()};
    for (;;) {
        // With several events signalled the lowest index wins, so a stop goes before further
        // reads.
        const DWORD woke = ::WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0 + 1) {
            TakeCompleted();
        } else if (woke == WAIT_OBJECT_0 + 2) {
            // Every change that reached the system before the owner asked has completed the pending read by
            // now (or waits in the system's buffer and completes the next read at once): take them all.
            unsigned long long asked = 0;
            {
                std::lock_guard<std::mutex> hold(lock_);
                // Noted before draining. If tickets 4 and 5 were asked before this point, one
                // round serves both; a ticket given out later sets sync_ again and gets its own
                // round.
                asked = syncAsked_;
            }
            while (::WaitForSingleObject(readDone_.Get(), 0) == WAIT_OBJECT_0 && !ended_) TakeCompleted();
            {
                std::lock_guard<std::mutex> hold(lock_);
                syncServed_ = asked;
            }
            ::SetEvent(served_.Get());
        } else {
            // The stop event, or a failed wait.
            break;
        }
        // Read without the lock: while this thread runs, it alone writes ended_.
        if (ended_) break;
    }
    ::CancelIoEx(directory_.Get(), &overlapped_);
    // The members must outlive the read, so its cancellation is waited out before the thread ends
    // and Stop lets the object go.
    DWORD ignored = 0;
    ::GetOverlappedResult(directory_.Get(), &overlapped_, &ignored, TRUE);
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Marking the list incomplete as well makes the next take report a loss, and the signal
        // below wakes a Collect that would otherwise wait out its time.
        ended_ = true;
        incomplete_ = true;
    }
    ::SetEvent(served_.Get());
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

bool FolderWatch::TakeLocked(std::vector<FolderChange>& changes) {
    // Both callers pass an emptied vector, so the swap also leaves changes_ empty, without copying
    // under the lock.
    changes.swap(changes_);
    const bool complete = !incomplete_;
    incomplete_ = false;
    return complete;
}

}  // namespace dj
