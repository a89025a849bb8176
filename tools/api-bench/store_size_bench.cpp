// --sizes: how the engine's answers scale with the store. For 100, 1,000 and 10,000 active notes, every one
// with a window: the time from the engine's start to its first answer and to every window painted; round
// trips of get, status, update and list --limit 20 beside a bare pipe echo; update beside ping plus a bare
// durable save of the same bytes; the p90 of status and get idle and under the load of 8 clients creating,
// listing and updating; the answers per second of those clients beside the API's own server with a handler
// that answers at once; a create and an update of one line of 60,000 characters and what status waits
// meanwhile; the engine's memory.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "api/api_client.h"
#include "api/api_pipe_name.h"
#include "bench_parts.h"
#include "notes/note_format.h"
#include "notes/note_index.h"
#include "support/server_child.h"
#include "support/temp_folder.h"

namespace dj::bench {

namespace {

// A long note as a script may make it: one line, no break anywhere.
constexpr size_t kLongLineCharacters = 60000;

std::string BenchId(int i) {
    char id[32];
    std::snprintf(id, sizeof(id), "20240105%06d-%03d", i / 1000, i % 1000);
    return id;
}

bool FillFolder(const std::wstring& base, int count, int active) {
    const std::wstring notes = base + L"\\notes", trash = notes + L"\\trash";
    ::CreateDirectoryW(base.c_str(), nullptr);
    ::CreateDirectoryW(notes.c_str(), nullptr);
    ::CreateDirectoryW(trash.c_str(), nullptr);
    for (int i = 0; i < count; ++i) {
        NoteRecord note;
        note.id = BenchId(i);
        note.folder = i % 3 ? "" : "Work";
        note.body = "Note " + std::to_string(i) + ": " + std::string(180, 'x');
        note.x = 40 + (i % 40) * 20;
        note.y = 40 + (i % 30) * 20;
        note.w = 200;
        note.h = 120;
        note.created = note.modified = "2024-01-05T09:30:11";
        const std::wstring id(note.id.begin(), note.id.end());
        if (!test::WriteFileBytes((i < active ? notes : trash) + L"\\" + id + L".note", SerializeNote(note)))
            return false;
    }
    return true;
}

struct Memory {
    double privateMb = 0, workingSetMb = 0;
};

Memory MemoryOf(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    Memory memory;
    if (::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof(counters))) {
        // Wine leaves PrivateUsage at 0; the committed private memory is also in PagefileUsage.
        const SIZE_T privateBytes = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
        memory.privateMb = static_cast<double>(privateBytes) / (1024.0 * 1024.0);
        memory.workingSetMb = static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
    }
    return memory;
}

struct HostRun {
    bool ok = false;
    double startMs = 0;    // process start to the first answer
    double settledMs = 0;  // process start until every window has painted once
    Memory memory;
};

struct WindowCount {
    DWORD processId = 0;
    int notes = 0;      // note windows
    int unpainted = 0;  // visible windows (and children) still waiting for their paint
};

BOOL CALLBACK CountUnpainted(HWND window, LPARAM context) {
    auto& count = *reinterpret_cast<WindowCount*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != count.processId) return TRUE;
    if (::IsWindowVisible(window) && ::GetUpdateRect(window, nullptr, FALSE)) ++count.unpainted;
    ::EnumChildWindows(window, &CountUnpainted, context);
    return TRUE;
}

BOOL CALLBACK CountNoteWindows(HWND window, LPARAM context) {
    auto& count = *reinterpret_cast<WindowCount*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    wchar_t name[32] = {};
    if (owner == count.processId && ::GetClassNameW(window, name, 32) &&
        std::wstring(name) == L"DeskjotterNote")
        ++count.notes;
    return CountUnpainted(window, context);
}

// The engine answers before its windows open; they open a few per turn of its message loop and paint once
// the loop has nothing else to do. The round trips are for the settled engine: every window open and none
// waiting for its paint (at most ten minutes).
void WaitUntilSettled(HANDLE process, int windows) {
    WindowCount count;
    count.processId = ::GetProcessId(process);
    const double until = NowMs() + 600000;
    do {
        count.notes = count.unpainted = 0;
        ::EnumWindows(&CountNoteWindows, reinterpret_cast<LPARAM>(&count));
        if (count.notes >= windows && count.unpainted == 0) return;
        ::Sleep(100);
    } while (NowMs() < until);
    std::printf("    (not settled after ten minutes: %d note windows, %d unpainted)\n", count.notes,
                count.unpainted);
}

// engine-host.exe in base, started and answering; then settled with every window open and painted.
HostRun StartHost(test::ServerChild& engine, const std::wstring& base, int windows) {
    HostRun run;
    const std::wstring host = base + L"\\engine-host.exe";
    if (!test::CopyFileTo(FolderOf(OwnPath()) + L"\\engine-host.exe", host)) return run;
    const double start = NowMs();
    run.ok = engine.Start(Quoted(host) + L" --settings-key " + kBenchSettingsKey, base, 600000);
    run.startMs = NowMs() - start;
    if (run.ok) WaitUntilSettled(engine.Process(), windows);
    run.settledMs = NowMs() - start;
    run.memory = MemoryOf(engine.Process());
    return run;
}

ApiEnvelope Command(const char* cmd, const std::string& id = "", const char* body = nullptr) {
    ApiEnvelope request;
    request.cmd = cmd;
    request.args.SetString("cmd", cmd);
    if (!id.empty()) request.args.SetString("id", id);
    if (body) request.args.SetString("body", body);
    if (std::string(cmd) == "list") request.args.SetInt("limit", 20);
    return request;
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

double RoundTripMs(const std::wstring& pipe, const ApiEnvelope& request, std::string* response = nullptr) {
    ApiConnectOptions options;
    options.pipeName = pipe;
    options.mayLaunch = false;
    options.timeoutMs = 60000;
    std::string answer;
    std::wstring error;
    const double start = NowMs();
    const bool ok = ConnectAndExchange(options, request, answer, error) &&
                    answer.find("\"ok\":true") != std::string::npos;
    const double took = NowMs() - start;
    if (response) *response = answer;
    return ok ? took : -1;
}

struct Probes {
    std::vector<double> status, get, ping;
    int failures = 0;
};

// status and get in turn, until stop is set (or rounds of each when stop is null).
Probes ProbeReads(const std::wstring& pipe, const std::string& id, const std::atomic<bool>* stop,
                  int rounds) {
    Probes probes;
    const ApiEnvelope status = Command("status"), get = Command("get", id), ping = Command("ping");
    for (int i = 0; stop ? !stop->load() : i < rounds; ++i) {
        const double s = RoundTripMs(pipe, status), g = RoundTripMs(pipe, get), p = RoundTripMs(pipe, ping);
        s < 0 ? ++probes.failures : (probes.status.push_back(s), 0);
        g < 0 ? ++probes.failures : (probes.get.push_back(g), 0);
        p < 0 ? ++probes.failures : (probes.ping.push_back(p), 0);
        if (stop) ::Sleep(2);
    }
    return probes;
}

// A durable save as the store makes one, with nothing else: a temporary file created, written and flushed,
// then renamed over the note. The physical floor of an update.
double BareDurableSaveMs(const std::wstring& folder, size_t bytes) {
    const std::wstring target = folder + L"\\bare-save.note", temporary = target + L".tmp";
    const std::string content(bytes, 'b');
    const double start = NowMs();
    HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        ::FlushFileBuffers(file);
    ::CloseHandle(file);
    if (!ok || !::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return -1;
    return NowMs() - start;
}

size_t FileBytes(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<size_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// An update with a new text against its floor: a ping and a bare durable save of as many bytes as the note's
// file holds. The three in turn, round after round, so that each sees the same disk: a flush takes 0.3 ms on
// a quiet disk and ten times that while other programs write.
void MeasureUpdateBesideItsFloor(const std::wstring& pipe, const std::wstring& base, const std::string& id,
                                 int rounds) {
    const std::wstring file = base + L"\\notes\\" + std::wstring(id.begin(), id.end()) + L".note";
    std::vector<double> updates, pings, saves;
    int failures = 0;
    constexpr int kWarmUp = 20;
    for (int i = 0; i < rounds + kWarmUp; ++i) {
        const double update =
            RoundTripMs(pipe, Command("update", id, ("the floor's round " + std::to_string(i)).c_str()));
        const double ping = RoundTripMs(pipe, Command("ping"));
        const double save = BareDurableSaveMs(base, FileBytes(file));
        if (update < 0 || ping < 0 || save < 0) {
            ++failures;
            continue;
        }
        if (i < kWarmUp) continue;
        updates.push_back(update);
        pings.push_back(ping);
        saves.push_back(save);
    }
    const double floor = Median(pings) + Median(saves);
    std::printf(
        "    update (new text) %.3f ms against ping %.3f ms + a bare durable save of %zu B %.3f ms = %.3f ms:"
        " ratio %.2f (rounds alternated, %d failed)\n",
        Median(updates), Median(pings), FileBytes(file), Median(saves), floor,
        floor > 0 ? Median(updates) / floor : 0, failures);
}

void PrintComparison(const char* what, const Comparison& c) {
    std::printf(
        "    %-22s api %8.3f ms   bare echo %7.3f ms   ratio %6.2f   (response %zu B, failures %d/%d)\n",
        what, c.api.medianMs, c.echo.medianMs, c.echo.medianMs > 0 ? c.api.medianMs / c.echo.medianMs : 0,
        c.api.responseBytes, c.api.failures, c.echo.failures);
}

std::wstring BenchFolder(const wchar_t* what, int count) {
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"dj-api-sizes-" + what + L"-" + std::to_wstring(::GetCurrentProcessId()) +
           L"-" + std::to_wstring(count);
}

void PrintP90(const char* what, const std::vector<double>& idle, const std::vector<double>& loaded) {
    const double i = Percentile(idle, 0.9), l = Percentile(loaded, 0.9);
    std::printf("    %-26s p90 idle %7.2f ms   under load %7.2f ms   ratio %6.2f   (%zu / %zu samples)\n",
                what, i, l, i > 0 ? l / i : 0, idle.size(), loaded.size());
}

// A create and an update of one line of 60,000 characters: the answer beside a short note's, and what the
// status command waits while the long note's window takes its text.
void MeasureLongLine(const std::wstring& pipe, const std::string& shortId) {
    const std::string line = [] {
        std::string text;
        while (text.size() < kLongLineCharacters) text += "abcdefg";
        text.resize(kLongLineCharacters);
        return text;
    }();
    ApiEnvelope create = Command("create");
    create.args.SetString("body", line);
    std::string answer;
    const double shortCreate = RoundTripMs(pipe, Command("create", "", "short"));
    const double longCreate = RoundTripMs(pipe, create, &answer);
    std::atomic<bool> stop{false};
    Probes during;
    std::thread probe([&] { during = ProbeReads(pipe, shortId, &stop, 0); });
    ::Sleep(3000);
    stop = true;
    probe.join();
    const size_t at = answer.find("\"id\":\"");
    const std::string id =
        at == std::string::npos ? "" : answer.substr(at + 6, answer.find('"', at + 6) - at - 6);
    ApiEnvelope update = Command("update", id);
    update.args.SetString("body", std::string(line.rbegin(), line.rend()));
    const double shortUpdate = RoundTripMs(pipe, Command("update", shortId, "short again"));
    const double longUpdate = RoundTripMs(pipe, update);
    std::string got;
    RoundTripMs(pipe, Command("get", id), &got);
    std::printf(
        "    one line of %zu characters: create %.1f ms (short %.1f), update %.1f ms (short %.1f)%s;"
        " status while its window fills: p90 %.2f ms, max %.2f ms (%zu samples, %d failed)\n",
        kLongLineCharacters, longCreate, shortCreate, longUpdate, shortUpdate,
        got.find(std::string(line.rbegin(), line.rend())) == std::string::npos ? " (get lacks the text)" : "",
        Percentile(during.status, 0.9),
        during.status.empty() ? 0 : *std::max_element(during.status.begin(), during.status.end()),
        during.status.size(), during.failures);
}

void MeasureSize(int count, int rounds, int each) {
    const std::wstring base = BenchFolder(L"run", count);
    std::printf("%d active notes, each with a window\n", count);
    if (!FillFolder(base, count, count)) {
        std::printf("    could not write the notes\n");
        return;
    }
    test::ServerChild engine;
    const HostRun run = StartHost(engine, base, count);
    if (!run.ok) {
        std::printf("    engine-host.exe did not become ready\n");
        test::RemoveTree(base);
        return;
    }
    std::printf(
        "    engine start-up: process start to the first answer %.0f ms; to every window open and painted"
        " %.0f ms\n",
        run.startMs, run.settledMs);
    std::printf("    engine memory after start: private %.1f MB, working set %.1f MB\n", run.memory.privateMb,
                run.memory.workingSetMb);
    const std::wstring pipe = PipeNameFor(L"Deskjotter");
    const std::string lastId = BenchId(count - 1), activeId = BenchId(count / 2);
    const Comparison ping = CompareRequestRoundTrips(pipe, Command("ping"), rounds);
    PrintComparison("ping", ping);
    PrintComparison("status", CompareRequestRoundTrips(pipe, Command("status"), rounds));
    PrintComparison("get (last note)", CompareRequestRoundTrips(pipe, Command("get", lastId), rounds));
    PrintComparison(
        "update (active note)",
        CompareRequestRoundTrips(pipe, Command("update", activeId, "updated by the benchmark"), rounds));
    PrintComparison(
        "update (new text)",
        CompareRequestRoundTrips(pipe, Command("update", activeId, "updated again"), rounds, true));
    MeasureUpdateBesideItsFloor(pipe, base, activeId, rounds);
    PrintComparison("list --limit 20", CompareRequestRoundTrips(pipe, Command("list"), rounds));

    const Probes idle = ProbeReads(pipe, lastId, nullptr, rounds);
    std::atomic<bool> stop{false};
    Probes loaded;
    std::thread probe([&] { loaded = ProbeReads(pipe, lastId, &stop, 0); });
    const Load load = RunLoad(pipe, 8, each);
    stop = true;
    probe.join();
    std::printf("    reads beside 8 clients creating, listing and updating (%d failed probes):\n",
                idle.failures + loaded.failures);
    PrintP90("status", idle.status, loaded.status);
    PrintP90("get (last note)", idle.get, loaded.get);
    // The server's own answer, no engine behind it: what the load costs every request on its way.
    PrintP90("ping (yardstick)", idle.ping, loaded.ping);
    const Load instant = RunInstantLoad(8, each);
    const double rate = load.seconds > 0 ? load.answered / load.seconds : 0;
    const double instantRate = instant.seconds > 0 ? instant.answered / instant.seconds : 0;
    std::printf(
        "    8 clients x %d requests (create, list, update): %d answered (%d ok), %d lost, %.2f s, %.1f "
        "answers/s;"
        " the API's server with an instant handler %.1f answers/s: ratio %.2f\n",
        each, load.answered, load.okAnswers, load.failed, load.seconds, rate, instantRate,
        instantRate > 0 ? rate / instantRate : 0);
    std::printf(
        "      their round trips, median (ms): create %.2f, list %.2f, update %.2f; with the instant"
        " handler %.2f / %.2f / %.2f\n",
        Median(load.createMs), Median(load.listMs), Median(load.updateMs), Median(instant.createMs),
        Median(instant.listMs), Median(instant.updateMs));
    MeasureLongLine(pipe, activeId);
    engine.Stop(120000);
    test::RemoveTree(base);
}

// The index's own cost: the engine with 10,000 notes in the trash (no windows) against an empty one, and the
// index's estimate of its own bytes for the same folder, built in this process.
void MeasureIndexMemory(int count) {
    const std::wstring empty = BenchFolder(L"empty", 0), full = BenchFolder(L"trash", count);
    if (!FillFolder(empty, 0, 0) || !FillFolder(full, count, 0)) return;
    Memory without, with;
    {
        test::ServerChild engine;
        const HostRun run = StartHost(engine, empty, 0);
        without = run.memory;
        engine.Stop(120000);
    }
    double startMs = 0;
    {
        test::ServerChild engine;
        const HostRun run = StartHost(engine, full, 0);
        with = run.memory;
        startMs = run.startMs;
        engine.Stop(120000);
    }
    NoteIndex index(full + L"\\notes", full + L"\\notes\\trash");
    index.Rebuild(nullptr);
    std::printf(
        "index memory: engine with %d notes in the trash (no windows) starts in %.0f ms, private %.1f MB"
        " against %.1f MB with none: %.0f bytes per note; the index's own estimate %.0f bytes per note"
        " (%zu-byte bodies)\n",
        count, startMs, with.privateMb, without.privateMb,
        (with.privateMb - without.privateMb) * 1024.0 * 1024.0 / count,
        static_cast<double>(index.ApproximateBytes()) / count, std::string(190, 'x').size());
    test::RemoveTree(empty);
    test::RemoveTree(full);
}

}  // namespace

int StoreSizeMode(const std::vector<std::wstring>& args) {
    const int rounds = IntOption(args, L"--rounds", 100);
    const int each = IntOption(args, L"--each", 60);
    std::printf(
        "engine answers by store size; medians of %d rounds after 20 warm-up rounds, one connection each,"
        " API and echo in alternation\n",
        rounds);
    // One size alone, for comparing two builds without the minutes the other sizes take.
    const int only = IntOption(args, L"--size", 0);
    if (only > 0) {
        MeasureSize(only, rounds, each);
    } else {
        for (const int count : {100, 1000, 10000}) MeasureSize(count, rounds, each);
        MeasureIndexMemory(10000);
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kBenchSettingsKey);
    ::RegDeleteKeyW(HKEY_CURRENT_USER, kBenchSettingsKey);
    return 0;
}

}  // namespace dj::bench
