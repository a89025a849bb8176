#include "pipe_test_client.h"

#include <atomic>

namespace dj::test {

std::wstring UniquePipeName(const wchar_t* hint) {
    static std::atomic<unsigned> counter{0};
    wchar_t name[160];
    ::swprintf(name, 160, L"\\\\.\\pipe\\DeskjotterTest.%ls.%lu.%u", hint, ::GetCurrentProcessId(),
               counter++);
    return name;
}

std::string Frame(const std::string& body) {
    return LengthOnly(static_cast<uint32_t>(body.size())) + body;
}

std::string LengthOnly(uint32_t announced) {
    std::string header;
    for (int shift = 0; shift < 32; shift += 8)
        header.push_back(static_cast<char>((announced >> shift) & 0xFF));
    return header;
}

bool RawPipeClient::Connect(const std::wstring& pipeName, DWORD waitMs) {
    const ULONGLONG deadline = DeadlineAfter(waitMs);
    for (;;) {
        pipe_.Reset(::CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr));
        if (pipe_) return true;
        const DWORD error = ::GetLastError();
        if (error != ERROR_PIPE_BUSY && error != ERROR_FILE_NOT_FOUND) return false;
        if (::GetTickCount64() >= deadline) return false;
        ::Sleep(20);
    }
}

bool RawPipeClient::Send(const std::string& bytes) {
    OverlappedPipe io(pipe_.Get(), nullptr);
    return io.WriteAll(bytes.data(), static_cast<DWORD>(bytes.size()), DeadlineAfter(10000)) ==
           PipeWait::Done;
}

bool RawPipeClient::ReceiveFrame(std::string& body, DWORD waitMs) {
    body.clear();
    OverlappedPipe io(pipe_.Get(), nullptr);
    const ULONGLONG deadline = DeadlineAfter(waitMs);
    unsigned char header[4];
    if (io.ReadExact(header, 4, deadline) != PipeWait::Done) return false;
    const uint32_t length = header[0] | (header[1] << 8) | (header[2] << 16) | (uint32_t{header[3]} << 24);
    body.resize(length);
    return length == 0 || io.ReadExact(body.data(), length, deadline) == PipeWait::Done;
}

bool RawPipeClient::ReadToEnd(std::string& bytes, DWORD waitMs) {
    bytes.clear();
    UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const ULONGLONG deadline = DeadlineAfter(waitMs);
    char chunk[16384];
    for (;;) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event.Get();
        DWORD got = 0;
        if (!::ReadFile(pipe_.Get(), chunk, sizeof(chunk), nullptr, &overlapped)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) return true;
            if (error != ERROR_IO_PENDING) return false;
        }
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        if (::WaitForSingleObject(event.Get(), left) != WAIT_OBJECT_0) {
            ::CancelIoEx(pipe_.Get(), &overlapped);
            ::GetOverlappedResult(pipe_.Get(), &overlapped, &got, TRUE);
            return false;
        }
        if (!::GetOverlappedResult(pipe_.Get(), &overlapped, &got, FALSE)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) return true;
            if (error != ERROR_MORE_DATA) return false;
        }
        bytes.append(chunk, got);
    }
}

bool RawPipeClient::SeesClose(DWORD waitMs) {
    OverlappedPipe io(pipe_.Get(), nullptr);
    char byte = 0;
    return io.ReadExact(&byte, 1, DeadlineAfter(waitMs)) == PipeWait::Gone;
}

bool ExchangeJson(const std::wstring& pipeName, const std::string& requestJson, std::string& response) {
    RawPipeClient client;
    return client.Connect(pipeName) && client.Send(Frame(requestJson)) && client.ReceiveFrame(response);
}

}  // namespace dj::test
