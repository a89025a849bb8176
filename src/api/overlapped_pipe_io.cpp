#include "api/overlapped_pipe_io.h"

namespace dj {

ULONGLONG DeadlineAfter(DWORD milliseconds) {
    return ::GetTickCount64() + milliseconds;
}

namespace {
DWORD RemainingUntil(ULONGLONG deadline) {
    if (deadline == kNoDeadline) return INFINITE;
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return 0;
    const ULONGLONG left = deadline - now;
    return left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
}

bool IsPeerGone(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}
}  // namespace

OverlappedPipe::OverlappedPipe(HANDLE pipe, HANDLE stopEvent, HANDLE ioEvent)
    : pipe_(pipe),
      stop_(stopEvent),
      event_(ioEvent != nullptr ? ioEvent : ::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      ownsEvent_(ioEvent == nullptr) {}

OverlappedPipe::~OverlappedPipe() {
    if (ownsEvent_ && event_ != nullptr) ::CloseHandle(event_);
}

PipeWait OverlappedPipe::Finish(BOOL started, DWORD* transferred, ULONGLONG deadline) {
    *transferred = 0;
    if (started) {
        // Completed at once, as a read of a request already written or a short answer usually does: the
        // result is in the OVERLAPPED, and a wait would only cost another call to the Wine server.
        if (::GetOverlappedResult(pipe_, &overlapped_, transferred, FALSE)) return PipeWait::Done;
        return IsPeerGone(::GetLastError()) ? PipeWait::Gone : PipeWait::Failed;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_IO_PENDING) return IsPeerGone(error) ? PipeWait::Gone : PipeWait::Failed;
    return Collect(transferred, deadline);
}

PipeWait OverlappedPipe::Collect(DWORD* transferred, ULONGLONG deadline) {
    // Completed at once or pending: either way the event is signalled at the end and the result is read
    // from the OVERLAPPED.
    HANDLE waits[2] = {event_, stop_};
    const DWORD count = stop_ != nullptr ? 2 : 1;
    const DWORD woke = ::WaitForMultipleObjects(count, waits, FALSE, RemainingUntil(deadline));
    if (woke == WAIT_OBJECT_0) {
        if (::GetOverlappedResult(pipe_, &overlapped_, transferred, FALSE)) return PipeWait::Done;
        return IsPeerGone(::GetLastError()) ? PipeWait::Gone : PipeWait::Failed;
    }
    // Time-out, stop or a failed wait: cancel, then wait for the cancellation itself, since the system may
    // still write into the caller's buffer until the operation has completed.
    ::CancelIoEx(pipe_, &overlapped_);
    DWORD ignored = 0;
    ::GetOverlappedResult(pipe_, &overlapped_, &ignored, TRUE);
    if (woke == WAIT_TIMEOUT) return PipeWait::TimedOut;
    if (woke == WAIT_OBJECT_0 + 1) return PipeWait::Stopped;
    return PipeWait::Failed;
}

PipeWait OverlappedPipe::WaitForClient() {
    if (!Ready()) return PipeWait::Failed;
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    if (::ConnectNamedPipe(pipe_, &overlapped_)) return PipeWait::Done;
    const DWORD error = ::GetLastError();
    if (error == ERROR_PIPE_CONNECTED) return PipeWait::Done;
    // The client came and went before we started waiting: the instance holds a dead connection.
    if (error == ERROR_NO_DATA) return PipeWait::Gone;
    if (error != ERROR_IO_PENDING) return PipeWait::Failed;
    DWORD transferred = 0;
    return Collect(&transferred, kNoDeadline);
}

PipeWait OverlappedPipe::ReadExact(void* buffer, DWORD size, ULONGLONG deadline) {
    if (!Ready()) return PipeWait::Failed;
    BYTE* at = static_cast<BYTE*>(buffer);
    while (size > 0) {
        DWORD got = 0;
        const PipeWait wait = ReadSome(at, size, &got, deadline);
        if (wait != PipeWait::Done) return wait;
        at += got;
        size -= got;
    }
    return PipeWait::Done;
}

PipeWait OverlappedPipe::ReadSome(void* buffer, DWORD size, DWORD* got, ULONGLONG deadline) {
    *got = 0;
    if (!Ready() || size == 0) return PipeWait::Failed;
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    const PipeWait wait = Finish(::ReadFile(pipe_, buffer, size, nullptr, &overlapped_), got, deadline);
    if (wait == PipeWait::Done && *got == 0) return PipeWait::Gone;
    return wait;
}

PipeWait OverlappedPipe::WriteAll(const void* buffer, DWORD size, ULONGLONG deadline) {
    if (!Ready()) return PipeWait::Failed;
    const BYTE* at = static_cast<const BYTE*>(buffer);
    while (size > 0) {
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_;
        DWORD put = 0;
        const PipeWait wait = Finish(::WriteFile(pipe_, at, size, nullptr, &overlapped_), &put, deadline);
        if (wait != PipeWait::Done) return wait;
        if (put == 0) return PipeWait::Failed;
        at += put;
        size -= put;
    }
    return PipeWait::Done;
}

PipeWait OverlappedPipe::WaitForPeerClose(ULONGLONG deadline) {
    BYTE sink[256];
    for (;;) {
        const PipeWait wait = ReadExact(sink, sizeof(sink), deadline);
        // Done means the client sent more than its one request: keep draining until it closes.
        if (wait != PipeWait::Done) return wait;
    }
}

}  // namespace dj
