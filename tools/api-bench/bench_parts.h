#pragma once
// What the API benchmark's modes share: timing, the side-by-side comparison with a bare pipe echo, and the
// parallel load of several clients.
#include <windows.h>

#include <string>
#include <vector>

#include "api/api_envelope.h"
#include "bench_kit/bench_time.h"

namespace dj::bench {

// The engine's folder list goes to a key of the benchmark's own, never to the user's.
extern const wchar_t kBenchSettingsKey[];

struct Timing {
    double medianMs = 0;
    size_t requestBytes = 0, responseBytes = 0;
    int failures = 0;
};

struct Comparison {
    Timing api, echo;
};

struct Load {
    int answered = 0, okAnswers = 0, failed = 0;
    double seconds = 0;
    // Round trips of each kind of request under the load (ms): where the clients' time goes.
    std::vector<double> createMs, listMs, updateMs;
};

std::wstring OwnPath();
std::wstring FolderOf(const std::wstring& path);
std::wstring Quoted(const std::wstring& text);
int IntOption(const std::vector<std::wstring>& args, const wchar_t* name, int fallback);

// The request through the API and a bare echo of the same sizes, in alternation, median of rounds.
// With newBodyEachRound the request's body gets the round's number appended, so that every round changes the
// note's text (an update that sets the same text again costs the window nothing).
Comparison CompareRequestRoundTrips(const std::wstring& apiPipe, const ApiEnvelope& request, int rounds,
                                    bool newBodyEachRound = false);
// clients threads, each creating, listing and updating notes in turn, each requests in all.
Load RunLoad(const std::wstring& pipe, int clients, int each);

// The same load on a server of the API's own with a handler that answers at once, in a process of its own.
Load RunInstantLoad(int clients, int each);

// `status` beside slowClients clients that stall and reconnect, against `status` alone, phases alternated.
void SlowClientsRow(const std::wstring& pipe, int rounds, int slowClients);

// --sizes: round trips, load, start-up and memory of the engine at 100, 1,000 and 10,000 notes.
int StoreSizeMode(const std::vector<std::wstring>& args);

}  // namespace dj::bench
