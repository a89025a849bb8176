// Benchmark of the local API (not a test): round trips of "ping" and "status" through the pipe server of
// a running engine-host.exe, beside a bare named-pipe echo of the same sizes, and requests per second
// when several clients create, list and update notes at once.
//
//   api-bench.exe [--rounds N] [--clients C] [--each M] [--slow S]   S slow clients beside `status` (64)
//   api-bench.exe --sizes [--rounds N] [--each M] [--size S]   get, update and list at 100, 1,000 and 10,000
//                                                             notes, or at S notes alone
//   (internal) api-bench.exe --echo <pipe> <response bytes>   a bare echo server
//   (internal) api-bench.exe --serve <pipe>                   the API server with an instant handler
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "api/api_client.h"
#include "api/api_pipe_name.h"
#include "api/api_server.h"
#include "api/flat_json.h"
#include "bare_echo.h"
#include "bench_parts.h"
#include "platform/command_line_split.h"
#include "platform/text_convert.h"
#include "support/server_child.h"
#include "support/temp_folder.h"

namespace dj::bench {

// The engine's folder list goes to a key of the benchmark's own, never to the user's.
extern const wchar_t kBenchSettingsKey[] = L"Software\\Brindle\\DeskjotterBench";

// The benchmark starts itself again as its helper servers, and engine-host.exe is looked for
// beside this path.
std::wstring OwnPath() {
    wchar_t path[1024];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, 1024);
    return std::wstring(path, n);
}

// Without a separator find_last_of gives npos, and the whole text comes back.
std::wstring FolderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/"));
}

// Keeps a path with blanks together as one argument of a child's command line.
std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

namespace {
// The command name is set twice, in the envelope's own field and among the arguments.
ApiEnvelope Request(const char* cmd) {
    ApiEnvelope request;
    request.cmd = cmd;
    request.args.SetString("cmd", cmd);
    return request;
}

}  // namespace

// The API and a bare echo server (a process of its own, answering as many bytes as the API does) are
// measured in alternation, so that both see the same machine from round to round.
Comparison CompareRoundTrips(const std::wstring& apiPipe, const char* cmd, int rounds) {
    return CompareRequestRoundTrips(apiPipe, Request(cmd), rounds);
}

Comparison CompareRequestRoundTrips(const std::wstring& apiPipe, const ApiEnvelope& first, int rounds,
                                    bool newBodyEachRound) {
    // A copy, because the body may change from round to round while the caller's envelope stays as
    // it was.
    ApiEnvelope request = first;
    const std::string body = first.args.GetString("body", "");
    // Points into request.cmd and stays valid because only request.args is changed later.
    const char* cmd = request.cmd.c_str();
    Comparison result;
    ApiConnectOptions options;
    options.pipeName = apiPipe;
    options.mayLaunch = false;
    std::string response;
    std::wstring error;
    // This exchange is not timed. It shows that the API answers and yields the response size that
    // the echo server needs on its command line; without an answer there is nothing to compare.
    if (!ConnectAndExchange(options, request, response, error)) {
        std::printf("%s: no answer from the API (%s)\n", cmd, WideToUtf8(error).c_str());
        return result;
    }
    // Both sides are given the sizes of this first exchange. A numbered body makes later API
    // requests a few bytes longer than the size noted here.
    result.api.requestBytes = result.echo.requestBytes = WriteApiRequest(request).size();
    result.api.responseBytes = result.echo.responseBytes = response.size();

    // The command and the process id keep the pipe names of successive comparisons and of
    // benchmarks running side by side apart.
    const std::wstring echoPipe = L"\\\\.\\pipe\\DeskjotterBenchEcho." + Utf8ToWide(cmd) + L"." +
                                  std::to_wstring(::GetCurrentProcessId());
    test::ServerChild echo;
    if (!echo.Start(
            Quoted(OwnPath()) + L" --echo " + Quoted(echoPipe) + L" " + std::to_wstring(response.size()),
            L"")) {
        std::printf("echo server did not start\n");
        return result;
    }
    const std::string echoRequest(result.echo.requestBytes, 'r');
    std::vector<double> apiSamples, echoSamples;
    constexpr int kWarmUp = 20;
    // The warm-up rounds come on top of the requested ones: 300 rounds run 320 times and give at
    // most 300 samples a side.
    for (int i = 0; i < rounds + kWarmUp; ++i) {
        if (newBodyEachRound) request.args.SetString("body", body + " " + std::to_string(i));
        double start = NowMs();
        const bool apiOk = ConnectAndExchange(options, request, response, error);
        const double apiTook = NowMs() - start;
        // The clock is read afresh, so that the API's share does not count towards the echo.
        start = NowMs();
        std::string echoed;
        const bool echoOk = BareEchoRoundTrip(echoPipe, echoRequest, echoed);
        const double echoTook = NowMs() - start;
        // A false result adds 1. This comes before the warm-up check, so failures in warm-up
        // rounds are counted although their times are not.
        result.api.failures += !apiOk;
        result.echo.failures += !echoOk;
        if (i < kWarmUp) continue;
        // A failed exchange leaves no sample, so the median describes successful round trips only.
        if (apiOk) apiSamples.push_back(apiTook);
        if (echoOk) echoSamples.push_back(echoTook);
    }
    echo.Stop();
    result.api.medianMs = Median(apiSamples);
    result.echo.medianMs = Median(echoSamples);
    return result;
}

// Each client creates a note, lists, and updates the note it created, in turn.
Load RunLoad(const std::wstring& pipe, int clients, int each) {
    std::atomic<int> answered{0}, okAnswers{0}, failed{0};
    std::vector<Load> perClient(static_cast<size_t>(clients));
    const double start = NowMs();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            Load& own = perClient[static_cast<size_t>(c)];
            ApiConnectOptions options;
            options.pipeName = pipe;
            options.mayLaunch = false;
            options.timeoutMs = 60000;
            std::string lastId;
            for (int i = 0; i < each; ++i) {
                ApiEnvelope request;
                switch (i % 3) {
                    case 0:
                        request.cmd = "create";
                        request.args.SetString("body", "load " + std::to_string(c) + "/" + std::to_string(i));
                        break;
                    case 1:
                        request.cmd = "list";
                        request.args.SetInt("limit", 5);
                        break;
                    default:
                        request.cmd = "update";
                        request.args.SetString("id", lastId);
                        request.args.SetString("body",
                                               "updated " + std::to_string(c) + "/" + std::to_string(i));
                        break;
                }
                std::string response;
                std::wstring error;
                const double sent = NowMs();
                if (!ConnectAndExchange(options, request, response, error)) {
                    ++failed;
                    continue;
                }
                const double took = NowMs() - sent;
                (i % 3 == 0 ? own.createMs : i % 3 == 1 ? own.listMs : own.updateMs).push_back(took);
                ++answered;
                if (response.find("\"ok\":true") != std::string::npos) ++okAnswers;
                if (i % 3 == 0) {
                    const size_t at = response.find("\"id\":\"");
                    if (at != std::string::npos)
                        lastId = response.substr(at + 6, response.find('"', at + 6) - at - 6);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    Load load;
    load.seconds = (NowMs() - start) / 1000.0;
    load.answered = answered;
    load.okAnswers = okAnswers;
    load.failed = failed;
    for (const Load& own : perClient) {
        load.createMs.insert(load.createMs.end(), own.createMs.begin(), own.createMs.end());
        load.listMs.insert(load.listMs.end(), own.listMs.begin(), own.listMs.end());
        load.updateMs.insert(load.updateMs.end(), own.updateMs.begin(), own.updateMs.end());
    }
    return load;
}

namespace {
int EchoMode(const std::vector<std::wstring>& args) {
    // Program name, mode, pipe name and response size make four; 2 is the exit code for wrong
    // usage.
    if (args.size() < 4) return 2;
    // Ends when the benchmark closes our standard input.
    std::thread([] {
        char c;
        DWORD got = 0;
        // Blocks without using the processor until the other end of the pipe closes, when ReadFile
        // fails or returns no bytes. What is read is ignored.
        while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got > 0) {
        }
        ::ExitProcess(0);
    }).detach();
    // The server blocks in its loop, so it gets its own thread and this one is free to announce
    // it. The pause before "ready" gives it time to create the first pipe instance.
    std::thread server(RunBareEchoServer, args[2], static_cast<size_t>(std::stoul(args[3])));
    ::Sleep(100);
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "ready\r\n", 7, &written, nullptr);
    // The server returns only after a pipe failure, so getting past this line is an error. The
    // regular end is the ExitProcess(0) above.
    server.join();
    return 1;
}

// A server with a handler that answers at once: the transport's own capacity under the same load.
bool InstantHandler(const ApiEnvelope&, CommandResult& result, void*) {
    // The same data for every command. It carries an id because RunLoad looks for one after a
    // create.
    result.data = "{\"id\":\"x\"}";
    return true;
}

int ServeMode(const std::vector<std::wstring>& args) {
    if (args.size() < 3) return 2;
    ApiServerOptions options;
    options.pipeName = args[2];
    options.apiName = "Deskjotter.Api.v1";
    options.handler = &InstantHandler;
    ApiServer server;
    // "ready" is written only after Start has succeeded; a failed start ends the process without
    // it.
    if (!server.Start(options, nullptr)) return 1;
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "ready\r\n", 7, &written, nullptr);
    char c;
    DWORD got = 0;
    // The server works on its own while this thread waits for standard input to close; only then
    // is it stopped in an orderly way.
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got > 0) {
    }
    server.Stop();
    return 0;
}

}  // namespace

// Runs the client load of RunLoad against the instant handler, so the difference from the engine's
// figures is the cost of the real commands. If the child does not start, an empty Load is
// returned.
Load RunInstantLoad(int clients, int each) {
    const std::wstring pipe =
        L"\\\\.\\pipe\\DeskjotterBenchInstant." + std::to_wstring(::GetCurrentProcessId());
    test::ServerChild server;
    if (!server.Start(Quoted(OwnPath()) + L" --serve " + Quoted(pipe), L"")) return {};
    Load load = RunLoad(pipe, clients, each);
    server.Stop();
    return load;
}

int IntOption(const std::vector<std::wstring>& args, const wchar_t* name, int fallback) {
    // Starts after the program name and stops one short of the end, so a name without a value
    // after it is ignored. The first match wins.
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == name) return std::stoi(args[i + 1]);
    return fallback;
}

namespace {

int BenchMode(const std::vector<std::wstring>& args) {
    const int rounds = IntOption(args, L"--rounds", 300);
    const int clients = IntOption(args, L"--clients", 8);
    const int each = IntOption(args, L"--each", 200);
    const int slow = IntOption(args, L"--slow", 64);

    // engine-host.exe in a folder of its own: its notes go there.
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"dj-api-bench-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring host = folder + L"\\engine-host.exe";
    if (!test::CopyFileTo(FolderOf(OwnPath()) + L"\\engine-host.exe", host)) {
        std::printf("engine-host.exe not found beside the benchmark\n");
        return 1;
    }
    test::ServerChild engine;
    if (!engine.Start(Quoted(host) + L" --settings-key " + kBenchSettingsKey, folder)) {
        std::printf("engine-host.exe did not become ready\n");
        return 1;
    }
    const std::wstring pipe = PipeNameFor(L"Deskjotter");

    const Comparison pingRun = CompareRoundTrips(pipe, "ping", rounds);
    const Comparison statusRun = CompareRoundTrips(pipe, "status", rounds);
    const Timing &ping = pingRun.api, &pingEcho = pingRun.echo, &status = statusRun.api,
                 &statusEcho = statusRun.echo;
    const Load load = RunLoad(pipe, clients, each);
    if (slow > 0) SlowClientsRow(pipe, rounds, slow);
    const long hostExit = engine.Stop();
    const Load instant = RunInstantLoad(clients, each);

    std::printf(
        "local API round trips, median of %d (after 20 warm-up rounds), one connection each,"
        " API and echo in alternation\n",
        rounds);
    std::printf("  %-8s api %7.3f ms   bare echo %7.3f ms   ratio %.2f   (request %zu B, response %zu B)\n",
                "ping", ping.medianMs, pingEcho.medianMs,
                pingEcho.medianMs > 0 ? ping.medianMs / pingEcho.medianMs : 0, ping.requestBytes,
                ping.responseBytes);
    std::printf("  %-8s api %7.3f ms   bare echo %7.3f ms   ratio %.2f   (request %zu B, response %zu B)\n",
                "status", status.medianMs, statusEcho.medianMs,
                statusEcho.medianMs > 0 ? status.medianMs / statusEcho.medianMs : 0, status.requestBytes,
                status.responseBytes);
    std::printf("  failures: ping %d, status %d, echo %d/%d\n", ping.failures, status.failures,
                pingEcho.failures, statusEcho.failures);
    std::printf(
        "parallel load: %d clients x %d requests (create, list, update): %d answered (%d ok), %d lost,"
        " %.2f s, %.0f requests/s\n",
        clients, each, load.answered, load.okAnswers, load.failed, load.seconds,
        load.seconds > 0 ? load.answered / load.seconds : 0);
    std::printf(
        "  round trips under that load, median (ms): create %.2f, list %.2f, update %.2f;"
        " with an instant handler: %.2f / %.2f / %.2f\n",
        Median(load.createMs), Median(load.listMs), Median(load.updateMs), Median(instant.createMs),
        Median(instant.listMs), Median(instant.updateMs));
    std::printf(
        "same load on a server whose handler answers at once: %d answered, %d lost, %.2f s,"
        " %.0f requests/s\n",
        instant.answered, instant.failed, instant.seconds,
        instant.seconds > 0 ? instant.answered / instant.seconds : 0);
    std::printf("engine-host exit code %ld\n", hostExit);
    test::RemoveTree(folder);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kBenchSettingsKey);
    ::RegDeleteKeyW(HKEY_CURRENT_USER, kBenchSettingsKey);
    return 0;
}

}  // namespace
}  // namespace dj::bench

int wmain(int, wchar_t**) {
    // The arguments are taken from the process command line, so wmain's own parameters stay
    // unnamed.
    const auto args = dj::SplitProcessCommandLine();
    if (!args) return 2;
    // A mode is recognized only as the first argument; anything else, including no arguments at
    // all, runs the full benchmark. The helper modes are what the benchmark passes to its own
    // children.
    if (args->size() >= 2 && (*args)[1] == L"--echo") return dj::bench::EchoMode(*args);
    if (args->size() >= 2 && (*args)[1] == L"--serve") return dj::bench::ServeMode(*args);
    if (args->size() >= 2 && (*args)[1] == L"--sizes") return dj::bench::StoreSizeMode(*args);
    return dj::bench::BenchMode(*args);
}
