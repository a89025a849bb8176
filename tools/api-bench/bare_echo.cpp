/*
 * Serves and calls a plain named pipe with one request frame and one response frame per
 * connection. The server creates the next pipe instance before it answers the current client, and
 * the client retries while the name is missing or busy. The server returns only when a pipe call
 * fails.
 */
#include "bare_echo.h"

#include <windows.h>

#include "api/api_frame.h"
#include "platform/unique_handle.h"

namespace dj::bench {

namespace {
UniqueFile CreateEchoInstance(const std::wstring& name) {
    return UniqueFile(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                         PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, nullptr));
}
}  // namespace

int RunBareEchoServer(const std::wstring& pipeName, size_t responseBytes) {
    const std::string answer(responseBytes, 'x');
    UniqueFile current = CreateEchoInstance(pipeName);
    while (current) {
        // A client may connect between creation and this call; ERROR_PIPE_CONNECTED reports that
        // and counts as success.
        if (!::ConnectNamedPipe(current.Get(), nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) return 1;
        // Like the API server, keep the name alive while one connection is served.
        UniqueFile next = CreateEchoInstance(pipeName);
        std::string request;
        // The flush waits until the client has read the answer, since disconnecting discards
        // unread bytes.
        if (ReadFrame(current.Get(), request) && WriteFrame(current.Get(), answer))
            ::FlushFileBuffers(current.Get());
        ::DisconnectNamedPipe(current.Get());
        current = std::move(next);
    }
    return 1;
}

bool BareEchoRoundTrip(const std::wstring& pipeName, const std::string& request, std::string& response) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        UniqueFile pipe(::CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        // Only opening is retried; a failure after that is final.
        if (pipe) return WriteFrame(pipe.Get(), request) && ReadFrame(pipe.Get(), response);
        const DWORD error = ::GetLastError();
        // Busy means every instance is taken; not found means none exists yet.
        if (error == ERROR_PIPE_BUSY) {
            ::WaitNamedPipeW(pipeName.c_str(), 100);
        } else if (error == ERROR_FILE_NOT_FOUND) {
            ::Sleep(5);
        } else {
            return false;
        }
    }
    return false;
}

}  // namespace dj::bench
