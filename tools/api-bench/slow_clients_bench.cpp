// The slow-clients row of the API benchmark: `status` beside clients that connect and then stall (silent,
// or half a request), are dropped at the server's request bound and connect again at once, against the
// same `status` with nobody else, in alternating phases.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "api/api_client.h"
#include "api/api_frame.h"
#include "bench_parts.h"
#include "platform/unique_handle.h"

namespace dj::bench {
namespace {

struct SlowCrowd {
    std::wstring pipe;
    std::atomic<bool> stalling{false};
    std::atomic<bool> ending{false};
    std::atomic<int> connected{0};  // clients holding a connection now
    std::atomic<int> drops{0};      // connections the server ended
};

// One slow client: while stalling, it connects, sends nothing or half a request, and waits until the server
// drops it; then it connects again.
void SlowClient(SlowCrowd& crowd, bool sendsHalf) {
    while (!crowd.ending.load()) {
        if (!crowd.stalling.load()) {
            ::Sleep(20);
            continue;
        }
        UniqueFile pipe(::CreateFileW(crowd.pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        if (!pipe) {
            ::WaitNamedPipeW(crowd.pipe.c_str(), 100);
            continue;
        }
        ++crowd.connected;
        DWORD moved = 0;
        if (sendsHalf) {
            const auto header = EncodeFrameHeader(40);
            std::string half(header.begin(), header.end());
            half += "{\"cmd\"";
            ::WriteFile(pipe.Get(), half.data(), static_cast<DWORD>(half.size()), &moved, nullptr);
        }
        char byte = 0;
        // Returns once the server has dropped the connection.
        while (::ReadFile(pipe.Get(), &byte, 1, &moved, nullptr) && moved > 0) {
        }
        --crowd.connected;
        ++crowd.drops;
    }
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at =
        std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

}  // namespace

void SlowClientsRow(const std::wstring& pipe, int rounds, int slowClients) {
    SlowCrowd crowd;
    crowd.pipe = pipe;
    std::vector<std::thread> clients;
    for (int i = 0; i < slowClients; ++i) clients.emplace_back(SlowClient, std::ref(crowd), i % 2 == 1);

    ApiConnectOptions options;
    options.pipeName = pipe;
    options.mayLaunch = false;
    options.timeoutMs = 60000;
    ApiEnvelope status;
    status.cmd = "status";
    status.args.SetString("cmd", "status");
    std::vector<double> idle, beside;
    int failures = 0;
    constexpr int kPhases = 6;
    const int perPhase = std::max(1, rounds / kPhases);
    for (int phase = 0; phase < kPhases; ++phase) {
        const bool stalling = phase % 2 == 1;
        crowd.stalling.store(stalling);
        // Idle phases wait until every slow client has been dropped; stalling ones until they all hold a
        // connection (or a few seconds: some are always between two connections).
        const ULONGLONG until = ::GetTickCount64() + 10000;
        while (::GetTickCount64() < until &&
               (stalling ? crowd.connected.load() < slowClients : crowd.connected.load() > 0)) {
            ::Sleep(20);
        }
        for (int i = 0; i < perPhase; ++i) {
            std::string response;
            std::wstring error;
            const double start = NowMs();
            const bool ok = ConnectAndExchange(options, status, response, error) &&
                            response.find("\"ok\":true") != std::string::npos;
            const double took = NowMs() - start;
            if (!ok) {
                ++failures;
                continue;
            }
            (stalling ? beside : idle).push_back(took);
        }
    }
    crowd.ending.store(true);
    crowd.stalling.store(false);
    for (auto& client : clients) client.join();

    const double idleP90 = Percentile(idle, 0.9), besideP90 = Percentile(beside, 0.9);
    std::printf(
        "status beside %d slow clients (silent or half a request, dropped at the server's bound, connecting"
        " again), %d phases alternated with none:\n",
        slowClients, kPhases);
    std::printf("  idle         median %7.2f ms   p90 %7.2f ms   (%zu answers)\n", Median(idle), idleP90,
                idle.size());
    std::printf("  beside them  median %7.2f ms   p90 %7.2f ms   (%zu answers)   p90 ratio %.2f\n",
                Median(beside), besideP90, beside.size(), idleP90 > 0 ? besideP90 / idleP90 : 0);
    std::printf("  slow connections dropped by the server: %d; failed status requests: %d\n",
                crowd.drops.load(), failures);
}

}  // namespace dj::bench
