#include "api/api_server.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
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
    if (!security_.Build(error)) return false;
    try {
        // Room for every serving thread and as many that are ending but not yet forgotten: a hand-over
        // never has to allocate.
        threads_.clear();
        threads_.reserve(2 * kApiMaxConnections);
    } catch (const std::bad_alloc&) {
        if (error) *error = L"out of memory";
        return false;
    }
    options_ = options;
    stopEvent_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    work_.Reset(::CreateSemaphoreW(nullptr, 0, static_cast<LONG>(kApiMaxConnections), nullptr));
    freed_.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!stopEvent_ || !work_ || !freed_) {
        if (error) *error = L"CreateEvent failed";
        stopEvent_.Reset();
        return false;
    }
    queueHead_ = queueLength_ = alive_ = busy_ = 0;
    firstInstance_ = CreateInstance(options_.pipeName, true, security_.Attributes());
    if (!firstInstance_) {
        if (error) *error = L"CreateNamedPipe failed (" + std::to_wstring(::GetLastError()) + L")";
        stopEvent_.Reset();
        return false;
    }
    running_.store(1);
    DWORD threadId = 0;
    thread_.Reset(::CreateThread(nullptr, 0, &ApiServer::ThreadMain, this, 0, &threadId));
    if (!thread_) {
        running_.store(0);
        firstInstance_.Reset();
        stopEvent_.Reset();
        if (error) *error = L"CreateThread failed";
        return false;
    }
    threadId_.store(threadId);
    return true;
}

ApiServerStopped ApiServer::Stop() {
    LONG expected = 1;
    if (!running_.compare_exchange_strong(expected, 0)) return ApiServerStopped::NotRunning;
    // Every wait of the serving threads includes the stop event, so this ends a wait for a client, a
    // stalled read and a slow write alike; each thread cancels its own I/O and completes it before leaving.
    ::SetEvent(stopEvent_.Get());
    ApiServerStopped outcome = ApiServerStopped::Ended;
    if (::GetCurrentThreadId() != threadId_.load() && !StopThreads()) outcome = ApiServerStopped::Terminated;
    thread_.Reset();
    threadId_.store(0);
    threads_.clear();
    // Connections no serving thread took before the stop lose their connection.
    for (UniqueFile& pipe : queued_) {
        if (pipe) ::DisconnectNamedPipe(pipe.Get());
        pipe.Reset();
    }
    queueHead_ = queueLength_ = alive_ = busy_ = 0;
    stopEvent_.Reset();
    work_.Reset();
    freed_.Reset();
    return outcome;
}

bool ApiServer::StopThreads() {
    const ULONGLONG deadline = DeadlineAfter(kApiStopWaitMs);
    bool clean = true;
    const auto finish = [&](HANDLE thread) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        if (::WaitForSingleObject(thread, left) != WAIT_OBJECT_0) {
            // Only a handler that ignores its own bound gets here; no thread may outlive the server object
            // it works on.
            ::TerminateThread(thread, 0);
            clean = false;
        }
    };
    // The accepting thread first: once it has ended, nobody adds to the serving threads.
    if (thread_) finish(thread_.Get());
    for (const UniqueHandle& thread : threads_) finish(thread.Get());
    return clean;
}

DWORD WINAPI ApiServer::ThreadMain(void* self) {
    auto* server = static_cast<ApiServer*>(self);
    server->AcceptLoop(std::move(server->firstInstance_));
    return 0;
}

void ApiServer::AcceptLoop(UniqueFile first) {
    UniqueFile current = std::move(first);
    while (current && running_.load() != 0) {
        PipeWait connected;
        {
            OverlappedPipe io(current.Get(), stopEvent_.Get());
            connected = io.WaitForClient();
        }
        if (connected != PipeWait::Done && connected != PipeWait::Gone) break;
        // The next instance exists before this one is handed over or closed, so the name is never free for
        // another account to create in the gap.
        UniqueFile next = CreateInstance(options_.pipeName, false, security_.Attributes());
        // Stopping, or a client that came and went: it loses its connection (and retries).
        if (connected != PipeWait::Done || !HandOver(current)) ::DisconnectNamedPipe(current.Get());
        current =
            std::move(next);  // an instance that cannot be created ends the thread, as a failed wait does
    }
    if (current) ::DisconnectNamedPipe(current.Get());
}

void ApiServer::EndConnection(UniqueFile pipe, HANDLE ioEvent) {
    // Closing our end leaves an answer the client has not read yet in the pipe; the client reads it and
    // then sees the end of the connection, so a client that reads to the end needs no time-out. Anything
    // short of a whole answer is dropped at once instead.
    if (!ServeConnection(pipe.Get(), ioEvent)) ::DisconnectNamedPipe(pipe.Get());
}

bool ApiServer::ReadRequest(OverlappedPipe& io, std::string& request) {
    const ULONGLONG deadline = DeadlineAfter(options_.requestTimeoutMs);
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

bool ApiServer::ServeConnection(HANDLE pipe, HANDLE ioEvent) {
    // Nothing may escape the thread; a request too large for memory just loses its connection.
    try {
        // The tick count can lag real time by a whole update period under load (seen under Wine: a 60 ms
        // handler reported as 49 ms); the monotonic clock measures what the caller really waited.
        const auto started = std::chrono::steady_clock::now();
        OverlappedPipe io(pipe, stopEvent_.Get(), ioEvent);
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
        std::string response = WriteApiResponse(options_.apiName, envelope, result);
        if (response.size() > kMaxFrameBody) {
            // No frame can carry it: the caller hears why instead of getting nothing.
            result = CommandResult{};
            result.ok = false;
            result.code = "too_large";
            result.message = "answer exceeds the 4 MiB frame limit";
            result.elapsedMs = elapsedMs();
            response = WriteApiResponse(options_.apiName, envelope, result);
        }
        const std::string frame = FrameOf(response);
        const ULONGLONG responseDeadline = DeadlineAfter(options_.responseTimeoutMs);
        return io.WriteAll(frame.data(), static_cast<DWORD>(frame.size()), responseDeadline) ==
               PipeWait::Done;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void ApiServer::Answer(const std::string& requestText, ApiEnvelope& envelope, CommandResult& result) {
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
        std::unique_lock<std::mutex> lock(handlerLock_, std::defer_lock);
        if (!options_.concurrentHandler) lock.lock();
        if (running_.load() != 0) answered = options_.handler(envelope, result, options_.context);
    }
    if (!answered && result.ok) {
        result = CommandResult{};
        result.ok = false;
        result.code = "unavailable";
        result.message = "API handler is not available";
    }
}

}  // namespace dj
