// --sizes: how the engine's answers scale with the store. For 100, 1,000 and 10,000 notes: round trips of
// get, update and list --limit 20 beside a bare pipe echo, the answers per second of 8 clients, the engine's
// start-up time and its memory. A note window costs about a third of a megabyte under Wine and a process
// may hold only so many windows, so at most 1,000 notes are active (each opens a window at start); the rest
// lie in the trash, which every lookup of a trashed note and every state answer covers as well.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/api_pipe_name.h"
#include "bench_parts.h"
#include "notes/note_format.h"
#include "notes/note_index.h"
#include "support/server_child.h"
#include "support/temp_folder.h"

namespace dj::bench {

namespace {

constexpr int kMostActive = 1000;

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

struct Unpainted {
    DWORD processId = 0;
    int count = 0;
};

BOOL CALLBACK CountUnpainted(HWND window, LPARAM context) {
    auto& unpainted = *reinterpret_cast<Unpainted*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != unpainted.processId) return TRUE;
    if (::IsWindowVisible(window) && ::GetUpdateRect(window, nullptr, FALSE)) ++unpainted.count;
    ::EnumChildWindows(window, &CountUnpainted, context);
    return TRUE;
}

// The engine answers before its windows have painted for the first time; under Wine a thousand first
// paints keep its thread busy for half a minute, and a request arriving meanwhile waits for the paint in
// progress. The round trips are for the settled engine: no window of it waits for its paint (at most three
// minutes).
void WaitUntilPainted(HANDLE process) {
    Unpainted unpainted;
    unpainted.processId = ::GetProcessId(process);
    const double until = NowMs() + 180000;
    do {
        unpainted.count = 0;
        ::EnumWindows(&CountUnpainted, reinterpret_cast<LPARAM>(&unpainted));
        if (unpainted.count == 0) return;
        ::Sleep(250);
    } while (NowMs() < until);
}

// engine-host.exe in base, started and ready (its engine initialised: notes listed, windows open).
HostRun StartHost(test::ServerChild& engine, const std::wstring& base) {
    HostRun run;
    const std::wstring host = base + L"\\engine-host.exe";
    if (!test::CopyFileTo(FolderOf(OwnPath()) + L"\\engine-host.exe", host)) return run;
    const double start = NowMs();
    run.ok = engine.Start(Quoted(host) + L" --settings-key " + kBenchSettingsKey, base, 600000);
    run.startMs = NowMs() - start;
    if (run.ok) WaitUntilPainted(engine.Process());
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

void MeasureSize(int count, int rounds, int each) {
    const int active = count < kMostActive ? count : kMostActive;
    const std::wstring base = BenchFolder(L"run", count);
    std::printf("%d notes (%d active with a window each, %d in the trash)\n", count, active, count - active);
    if (!FillFolder(base, count, active)) {
        std::printf("    could not write the notes\n");
        return;
    }
    test::ServerChild engine;
    const HostRun run = StartHost(engine, base);
    if (!run.ok) {
        std::printf("    engine-host.exe did not become ready\n");
        test::RemoveTree(base);
        return;
    }
    std::printf(
        "    engine start-up (process start to the first answer, windows included): %.0f ms; settled (every"
        " window painted once) after %.0f ms\n",
        run.startMs, run.settledMs);
    std::printf("    engine memory after start: private %.1f MB, working set %.1f MB\n", run.memory.privateMb,
                run.memory.workingSetMb);
    const std::wstring pipe = PipeNameFor(L"Deskjotter");
    // The last note: found only after every active one by a search in file order; in the trash when there is
    // one.
    const std::string lastId = BenchId(count - 1), activeId = BenchId(active / 2);
    PrintComparison("get (last note)", CompareRequestRoundTrips(pipe, Command("get", lastId), rounds));
    PrintComparison(
        "update (active note)",
        CompareRequestRoundTrips(pipe, Command("update", activeId, "updated by the benchmark"), rounds));
    PrintComparison(
        "update (new text)",
        CompareRequestRoundTrips(pipe, Command("update", activeId, "updated again"), rounds, true));
    PrintComparison("list --limit 20", CompareRequestRoundTrips(pipe, Command("list"), rounds));
    const Load load = RunLoad(pipe, 8, each);
    std::printf(
        "    8 clients x %d requests (create, list, update): %d answered (%d ok), %d lost, %.2f s, "
        "%.1f answers/s\n",
        each, load.answered, load.okAnswers, load.failed, load.seconds,
        load.seconds > 0 ? load.answered / load.seconds : 0);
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
        const HostRun run = StartHost(engine, empty);
        without = run.memory;
        engine.Stop(120000);
    }
    double startMs = 0;
    {
        test::ServerChild engine;
        const HostRun run = StartHost(engine, full);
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
