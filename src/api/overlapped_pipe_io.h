#pragma once
// Bounded waits on an overlapped pipe handle. Every operation either completes or is cancelled, and a
// cancelled one is waited for until the system has finished with it, so the caller's buffer and OVERLAPPED
// may be released as soon as these functions return.
#include <windows.h>

#include <string>

namespace dj {

enum class PipeWait {
    Done,      // the operation completed (for a connect: a client is connected)
    Gone,      // connect: the client connected and left before the wait; read: the peer closed its end
    Failed,    // any other failure
    TimedOut,  // the deadline passed; the operation was cancelled
    Stopped,   // the stop event was signalled; the operation was cancelled
};

// A deadline on the 64-bit tick count; kNoDeadline waits for ever (the stop event still ends the wait).
constexpr ULONGLONG kNoDeadline = ~0ULL;
ULONGLONG DeadlineAfter(DWORD milliseconds);

// Each call needs a pipe opened with FILE_FLAG_OVERLAPPED. stopEvent may be null. ioEvent, a manual-reset
// event no other operation uses meanwhile, spares creating one (a call to the Wine server) for every
// connection; null: the pipe creates its own.
class OverlappedPipe {
  public:
    OverlappedPipe(HANDLE pipe, HANDLE stopEvent, HANDLE ioEvent = nullptr);
    ~OverlappedPipe();
    OverlappedPipe(const OverlappedPipe&) = delete;
    OverlappedPipe& operator=(const OverlappedPipe&) = delete;

    bool Ready() const { return event_ != nullptr; }

    PipeWait WaitForClient();
    // Reads exactly size bytes, or fails; a peer that closes before the end gives Gone.
    PipeWait ReadExact(void* buffer, DWORD size, ULONGLONG deadline);
    // Reads what has arrived, at least one byte and at most size (*got of them); a closed peer gives Gone.
    PipeWait ReadSome(void* buffer, DWORD size, DWORD* got, ULONGLONG deadline);
    PipeWait WriteAll(const void* buffer, DWORD size, ULONGLONG deadline);
    // Waits until the client has closed its end (it has then read everything it wanted); extra bytes the
    // client sends meanwhile are read and dropped.
    PipeWait WaitForPeerClose(ULONGLONG deadline);

  private:
    PipeWait Finish(BOOL started, DWORD* transferred, ULONGLONG deadline);
    PipeWait Collect(DWORD* transferred, ULONGLONG deadline);

    HANDLE pipe_;
    HANDLE stop_;
    HANDLE event_ = nullptr;
    bool ownsEvent_ = false;
    OVERLAPPED overlapped_{};
};

}  // namespace dj
