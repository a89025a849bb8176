/*
 * Times the passage of one frame through a named pipe within this process: one thread writes the
 * text with WriteFrame while the calling thread reads it with ReadFrame. Each run makes a new
 * pipe, and the shortest time counts.
 */
#include "pipe_read.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "api/api_frame.h"
#include "platform/unique_handle.h"

namespace dj::bench {

double PipeReadSeconds(const std::string& text, int runs) {
    const std::wstring name = L"\\\\.\\pipe\\DeskjotterBench." + std::to_wstring(::GetCurrentProcessId());
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        // The pipe allows one instance, so both handles must close at the end of each round before
        // the name can be created again.
        UniqueFile server(
            ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                               1, 65536, 65536, 0, nullptr));
        if (!server) return -1;
        UniqueFile client(
            ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!client) return -1;
        ::ConnectNamedPipe(server.Get(), nullptr);
        const auto start = std::chrono::steady_clock::now();
        // A text larger than the pipe's buffers blocks its writer until someone reads, hence the
        // second thread.
        auto writer = std::async(std::launch::async, [&] { return WriteFrame(client.Get(), text); });
        std::string received;
        const bool read = ReadFrame(server.Get(), received);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!writer.get() || !read || received.size() != text.size()) return -1;
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

}  // namespace dj::bench
