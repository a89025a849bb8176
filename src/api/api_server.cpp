#include "api/api_server.h"

#include "api/api_server_shared.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "api/api_frame.h"
#include "api/api_pipe_name.h"
#include "api/overlapped_pipe_io.h"
#include "platform/ascii_case.h"

namespace dj {

namespace {

constexpr DWORD kPipeBufferBytes = 65536;
// The first read of a request: enough for a whole ordinary one.
constexpr DWORD kFirstReadBytes = 4096;

UniqueFile CreateInstance(const std::wstring& name, bool first, SECURITY_ATTRIBUTES* security) {
    // Overlapped, so that every wait can be bounded and stopped. The first instance insists on being the
    // first: if another process already holds the name we must not serve under it.
    DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
    if (first) openMode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
    const DWORD pipeMode = PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
    return UniqueFile(::CreateNamedPipeW(name.c_str(), openMode, pipeMode, PIPE_UNLIMITED_INSTANCES,
                                         kPipeBufferBytes, kPipeBufferBytes, 0, security));
}

std::string FrameOf(const std::string& body) {
    const auto header = EncodeFrameHeader(static_cast<uint32_t>(body.size()));
    std::string frame;
    frame.reserve(body.size() + header.size());
    frame.append(header.data(), header.size());
    frame += body;
    return frame;
}

}  // namespace

bool ApiServer::Start(const wchar_t* applicationName, ApiHandler handler, void* context,
                      std::wstring* error) {
    if (error) error->clear();
    if (Running()) return true;
    if (applicationName == nullptr || applicationName[0] == L'\0' || handler == nullptr) {
        if (error) *error = L"invalid API server arguments";
        return false;
    }
    ApiServerOptions options;
    options.pipeName = PipeNameFor(applicationName);
    options.apiName = ApiNameFor(applicationName);
    options.handler = handler;
    options.context = context;
    return Start(options, error);
}

bool ApiServer::Start(const ApiServerOptions& options, std::wstring* error) {
    if (error) error->clear();
    if (Running()) return true;
    if (options.pipeName.empty() || options.handler == nullptr) {
        if (error) *error = L"invalid API server arguments";
        return false;
    }
    std::shared_ptr<Shared> shared;
    try {
        shared = std::make_shared<Shared>();
        // Room for every serving thread and as many that are ending but not yet forgotten: a hand-over
        // never has to allocate.
        shared->threads.reserve(2 * kApiMaxConnections);
        shared->options = options;
    } catch (const std::bad_alloc&) {
        if (error) *error = L"out of memory";
        return false;
    }
    if (!shared->security.Build(error)) return false;
    shared->stopEvent.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    shared->work.Reset(::CreateSemaphoreW(nullptr, 0, static_cast<LONG>(kApiMaxConnections), nullptr));
    shared->freed.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!shared->stopEvent || !shared->work || !shared->freed) {
        if (error) *error = L"CreateEvent failed";
        return false;
    }
    shared->firstInstance = CreateInstance(options.pipeName, true, shared->security.Attributes());
    if (!shared->firstInstance) {
        if (error) *error = L"CreateNamedPipe failed (" + std::to_wstring(::GetLastError()) + L")";
        return false;
    }
    shared->running.store(1);
    DWORD threadId = 0;
    shared->acceptThread.Reset(shared->StartThread(&Shared::AcceptThreadMain, &threadId));
    if (!shared->acceptThread) {
        if (error) *error = L"CreateThread failed";
        return false;
    }
    shared->acceptThreadId.store(threadId);
    shared_ = std::move(shared);
    return true;
}

bool ApiServer::Running() const {
    return shared_ && shared_->running.load() != 0;
}

size_t ApiServer::ServingThreads() {
    if (!shared_) return 0;
    std::lock_guard<std::mutex> hold(shared_->poolLock);
    return shared_->alive;
}

ApiServerStopped ApiServer::Stop() {
    LONG expected = 1;
    if (!shared_ || !shared_->running.compare_exchange_strong(expected, 0)) {
        return ApiServerStopped::NotRunning;
    }
    const std::shared_ptr<Shared> shared = std::move(shared_);
    // Every wait of the serving threads includes the stop event, so this ends a wait for a client, a
    // stalled read and a slow write alike; each thread cancels its own I/O and completes it before leaving.
    ::SetEvent(shared->stopEvent.Get());
    ApiServerStopped outcome = ApiServerStopped::Ended;
    if (::GetCurrentThreadId() != shared->acceptThreadId.load() && !shared->EndThreads()) {
        outcome = ApiServerStopped::LeftToEnd;
    }
    shared->DropQueued();
    return outcome;
}

namespace {

// A handler blocked in synchronous I/O (a file, a pipe of its own) is released by cancelling that I/O.
// A cancel reaches only I/O already under way, so it is repeated while the thread is waited for.
constexpr DWORD kCancelAgainMs = 50;

bool WaitCancellingIo(HANDLE thread, ULONGLONG deadline) {
    for (;;) {
        ::CancelSynchronousIo(thread);
        const ULONGLONG now = ::GetTickCount64();
        const DWORD slice =
            now >= deadline ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, kCancelAgainMs));
        if (::WaitForSingleObject(thread, slice) == WAIT_OBJECT_0) return true;
        if (slice == 0) return false;
    }
}

}  // namespace

HANDLE ApiServer::Shared::StartThread(LPTHREAD_START_ROUTINE entry, DWORD* threadId) {
    auto* held = new (std::nothrow) std::shared_ptr<Shared>(shared_from_this());
    if (held == nullptr) return nullptr;
    const HANDLE thread = ::CreateThread(nullptr, 0, entry, held, 0, threadId);
    if (thread == nullptr) delete held;
    return thread;
}

std::shared_ptr<ApiServer::Shared> ApiServer::Shared::TakeHeld(void* held) {
    const std::unique_ptr<std::shared_ptr<Shared>> copy(static_cast<std::shared_ptr<Shared>*>(held));
    return std::move(*copy);
}

DWORD WINAPI ApiServer::Shared::AcceptThreadMain(void* held) {
    TakeHeld(held)->AcceptLoop();
    return 0;
}

DWORD WINAPI ApiServer::Shared::ServingThreadMain(void* held) {
    TakeHeld(held)->ServingLoop();
    return 0;
}

bool ApiServer::Shared::EndThreads() {
    const ULONGLONG deadline = DeadlineAfter(options.stopWaitMs);
    bool clean = true;
    // The accepting thread first: once it has ended, nobody adds to the serving threads. One left to end
    // holds its own share of this state, as every thread does.
    if (acceptThread && !WaitCancellingIo(acceptThread.Get(), deadline)) clean = false;
    for (const UniqueHandle& thread : threads) {
        if (!WaitCancellingIo(thread.Get(), deadline)) clean = false;
    }
    return clean;
}

void ApiServer::Shared::DropQueued() {
    std::lock_guard<std::mutex> hold(poolLock);
    for (UniqueFile& pipe : queued) {
        if (pipe) ::DisconnectNamedPipe(pipe.Get());
        pipe.Reset();
    }
    queueLength = 0;
}

void ApiServer::Shared::AcceptLoop() {
    UniqueFile current = std::move(firstInstance);
    while (current && running.load() != 0) {
        PipeWait connected;
        {
            OverlappedPipe io(current.Get(), stopEvent.Get());
            connected = io.WaitForClient();
        }
        if (connected != PipeWait::Done && connected != PipeWait::Gone) break;
        // The next instance exists before this one is handed over or closed, so the name is never free for
        // another account to create in the gap.
        UniqueFile next = CreateInstance(options.pipeName, false, security.Attributes());
        // Stopping, or a client that came and went: it loses its connection (and retries).
        if (connected != PipeWait::Done || !HandOver(current)) ::DisconnectNamedPipe(current.Get());
        current =
            std::move(next);  // an instance that cannot be created ends the thread, as a failed wait does
    }
    if (current) ::DisconnectNamedPipe(current.Get());
}

void ApiServer::Shared::EndConnection(UniqueFile pipe, HANDLE ioEvent) {
    // Closing our end leaves an answer the client has not read yet in the pipe; the client reads it and
    // then sees the end of the connection, so a client that reads to the end needs no time-out. Anything
    // short of a whole answer is dropped at once instead.
    if (!ServeConnection(pipe.Get(), ioEvent)) ::DisconnectNamedPipe(pipe.Get());
}

bool ApiServer::Shared::ReadRequest(OverlappedPipe& io, std::string& request) {
    const ULONGLONG deadline = DeadlineAfter(options.requestTimeoutMs);
    // A request usually arrives whole: one read takes its header and body together. Bytes past the frame
    // belong to no request, as the connection carries one.
    constexpr DWORD kHeaderBytes = static_cast<DWORD>(kFrameHeaderBytes);
    unsigned char first[kFirstReadBytes];
    DWORD got = 0;
    if (io.ReadSome(first, sizeof(first), &got, deadline) != PipeWait::Done) return false;
    if (got < kHeaderBytes && io.ReadExact(first + got, kHeaderBytes - got, deadline) != PipeWait::Done) {
        return false;
    }
    if (got < kHeaderBytes) got = kHeaderBytes;
    unsigned char header[kFrameHeaderBytes];
    std::memcpy(header, first, sizeof(header));
    const uint32_t length = DecodeFrameHeader(header);
    if (length > kMaxFrameBody) return false;
    const DWORD arrived = std::min<DWORD>(got - kHeaderBytes, length);
    request.assign(reinterpret_cast<const char*>(first) + kHeaderBytes, arrived);
    request.resize(length);
    return length == arrived ||
           io.ReadExact(request.data() + arrived, length - arrived, deadline) == PipeWait::Done;
}

bool ApiServer::Shared::ServeConnection(HANDLE pipe, HANDLE ioEvent) {
    // Nothing may escape the thread; a request too large for memory just loses its connection.
    try {
        // The tick count can lag real time by a whole update period under load (seen under Wine: a 60 ms
        // handler reported as 49 ms); the monotonic clock measures what the caller really waited.
        const auto started = std::chrono::steady_clock::now();
        OverlappedPipe io(pipe, stopEvent.Get(), ioEvent);
        if (!io.Ready()) return false;
        std::string request;
        if (!ReadRequest(io, request)) return false;

        ApiEnvelope envelope;
        CommandResult result;
        Answer(request, envelope, result);
        const auto elapsedMs = [&started] {
            return static_cast<decltype(result.elapsedMs)>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                      started)
                    .count());
        };
        result.elapsedMs = elapsedMs();
        std::string response = WriteApiResponse(options.apiName, envelope, result);
        if (response.size() > kMaxFrameBody) {
            // No frame can carry it: the caller hears why instead of getting nothing.
            result = CommandResult{};
            result.ok = false;
            result.code = "too_large";
            result.message = "answer exceeds the 4 MiB frame limit";
            result.elapsedMs = elapsedMs();
            response = WriteApiResponse(options.apiName, envelope, result);
        }
        const std::string frame = FrameOf(response);
        const ULONGLONG responseDeadline = DeadlineAfter(options.responseTimeoutMs);
        return io.WriteAll(frame.data(), static_cast<DWORD>(frame.size()), responseDeadline) ==
               PipeWait::Done;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void ApiServer::Shared::Answer(const std::string& requestText, ApiEnvelope& envelope, CommandResult& result) {
    std::string parseError;
    if (!ParseApiRequest(requestText, envelope, parseError)) {
        envelope = ApiEnvelope{};
        result.ok = false;
        result.code = "bad_request";
        result.message = parseError;
        return;
    }
    if (AsciiEqualsIgnoreCase(envelope.cmd, "ping")) {
        result.data = "{\"pong\":true}";
        return;
    }
    bool answered = false;
    {
        // Connections run side by side, the handler one request at a time unless its owner allows more.
        std::unique_lock<std::mutex> lock(handlerLock, std::defer_lock);
        if (!options.concurrentHandler) lock.lock();
        if (running.load() != 0) answered = options.handler(envelope, result, options.context);
    }
    if (!answered && result.ok) {
        result = CommandResult{};
        result.ok = false;
        result.code = "unavailable";
        result.message = "API handler is not available";
    }
}

}  // namespace dj
