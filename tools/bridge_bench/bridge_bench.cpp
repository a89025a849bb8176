// Times a run from the moment the page posts it until its result has arrived in the page and parsed
// (measured by the page itself), beside the time the hook took for the same command. "--ui state" runs
// through the real hook and engine with 100 and 1,000 notes; a 5,000-note answer of 1 KB notes comes from
// a hook of the benchmark's own, with the process's peak extra commit for that call.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_kit/bench_memory.h"
#include "bench_kit/bench_time.h"
#include "engine/engine_state.h"
#include "engine/native_engine.h"
#include "host/native_hook/native_hook.h"
#include "host/window/window.h"
#include "notes/note_store.h"
#include "webview/webview.h"

namespace {

using dj::bench::Median;
using dj::bench::NowMs;

// An odd count makes Median return a run that was really measured, not the mean of two; the large
// answer has its own count of five.
constexpr int kRuns = 11;

// TimedWholeHook adds one entry per call, whatever the command, so wmain clears the list before a
// series whose times it wants alone.
std::vector<double> g_hookMs;
// Picks the branch in TimedWholeHook; wmain changes it only between series, after RunFromPage has
// returned.
bool g_large = false;

// Builds the answer by hand, in JSON that needs no escaping because the ids and bodies are plain
// letters and digits. The 5,000 bodies of 1,000 letters plus the fields around them come to about
// 5.18 million UTF-16 units, roughly 9.9 MiB.
std::wstring LargeState() {
    std::wstring json = L"{\"ok\":true,\"notes\":[";
    const std::wstring body(1000, L'x');
    for (int i = 0; i < 5000; ++i) {
        if (i) json += L',';
        json += L"{\"id\":\"n" + std::to_wstring(i) + L"\",\"folder\":\"\",\"body\":\"" + body + L"\"}";
    }
    return json + L"]}";
}

// Installed as the host's whole-answer hook, so the runs the page posts pass through here. The
// time covers producing the answer and handing it to the sink, and for the large answer also
// building the string, which has to stay alive until the sink returns.
int TimedWholeHook(const wchar_t* args, dj::NativeHookAnswerSink sink, void* context) {
    const double start = NowMs();
    int code = 0;
    if (g_large) {
        const std::wstring answer = LargeState();
        sink(context, answer.data(), answer.size());
    } else {
        code = dj::NativeHookWhole(args, sink, context);
    }
    g_hookMs.push_back(NowMs() - start);
    return code;
}

// Runs a script and pumps messages until its completion handler has fired, since the web view
// delivers that callback through this thread's message loop. The result is JSON text, so a
// JavaScript string comes back with its quotes; a failed call yields "null", which _wtof and _wtol
// read as 0.
std::wstring Eval(dj::ToolHost& host, const std::wstring& script) {
    struct Slot {
        bool done = false;
        std::wstring json = L"null";
    } slot;
    auto handler = [](void* context, HRESULT result, const wchar_t* json) {
        auto* s = static_cast<Slot*>(context);
        s->done = true;
        if (SUCCEEDED(result) && json) s->json = json;
    };
    if (FAILED(host.page.webview->ExecuteScript(script.c_str(), handler, &slot))) return L"null";
    dj::bench::PumpMessagesUntil([&] { return slot.done; }, 60000);
    return slot.json;
}

// The page's own measure of one run: milliseconds from its post to the parsed result.
double RunFromPage(dj::ToolHost& host, const std::wstring& id, const std::wstring& args, double* parseMs,
                   long* notes) {
    // The id and arguments are pasted between single quotes without escaping, so neither may hold
    // a quote or a backslash. Each run needs an id of its own, because an entry left under the
    // same id could end the wait below at once.
    Eval(host, L"benchRun('" + id + L"','" + args + L"')");
    // Each check is itself a script call with its own nested pump. The polling interval does not
    // round the figure, as the milliseconds are read from the page's own record afterwards.
    dj::bench::PumpMessagesUntil([&] { return Eval(host, L"!!window.__res['" + id + L"']") == L"true"; },
                                 120000);
    *parseMs = _wtof(Eval(host, L"window.__res['" + id + L"'].parseMs").c_str());
    *notes = _wtol(Eval(host, L"window.__res['" + id + L"'].n").c_str());
    return _wtof(Eval(host, L"window.__res['" + id + L"'].ms").c_str());
}

// Fills a folder named after the process id and the count, so that the sets of 100 and 1,000 notes
// do not mix. Returns its path for SetEngineLocations.
std::wstring MakeNotes(int count) {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring base = std::wstring(temp) + L"dj-bridge-bench-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(count);
    ::CreateDirectoryW(base.c_str(), nullptr);
    dj::NoteStore store(base);
    store.PrepareFolders();
    for (int i = 0; i < count; ++i) {
        dj::NoteRecord note;
        note.id = dj::NoteStore::NewNoteId();
        note.body = "Note " + std::to_string(i) + "\r\nA second line of text, as notes usually have.";
        // Positions repeat in a small grid: note 57 lands at x = 40 + 7 * 10 = 110 and y = 40 + 17
        // * 10 = 210.
        note.x = 40 + (i % 50) * 10;
        note.y = 40 + (i % 40) * 10;
        note.w = 320;
        note.h = 240;
        note.created = "2024-01-05T09:30:11";
        note.modified = "2024-01-05T09:30:11";
        store.SaveNote(note);
    }
    return base;
}

}  // namespace

int wmain() {
    ::SetEnvironmentVariableW(L"DESKJOTTER_WEBVIEW", L"browser");
    dj::ToolHostConfig config;
    config.instance = ::GetModuleHandleW(nullptr);
    config.windowClass = L"Dj.BridgeBench";
    config.mediaHost = L"media.local";
    config.pageResourceId = 110;
    config.servePageFromFolder = true;
    config.backgroundColor = 0x181514;
    config.nativeHook = &dj::NativeHook;
    config.nativeHookWhole = &TimedWholeHook;
    auto* host = new dj::ToolHost(config);
    if (!dj::StartToolHost(*host)) {
        std::printf("the host did not start\n");
        return 1;
    }
    // The wait also ends on a reported failure, so the pointer is tested afterwards and not the
    // wait's result.
    dj::bench::PumpMessagesUntil(
        [&] { return host->page.webview != nullptr || host->page.webviewFailureReported; }, 60000);
    if (!host->page.webview) {
        std::printf("no web view (is a browser installed?)\n");
        return 1;
    }
    // The web view exists before its page has run its scripts; a run posted earlier would find no
    // benchRun. The expected text carries quotes because Eval returns JSON.
    dj::bench::PumpMessagesUntil([&] { return Eval(*host, L"typeof window.benchRun") == L"\"function\""; },
                                 60000);
    std::printf(
        "Median of %d runs; \"page\" is the time from the page posting \"run\" to the parsed result in "
        "the page, \"hook\" the hook's own time for the same command.\n",
        kRuns);
    // The large answer: 5,000 notes of 1 KB from the benchmark's own hook.
    // First, while the process has not yet needed more memory for anything else, so that its peak shows.
    g_large = true;
    // This peak covers the whole life of the process and never falls. Had earlier work reached 300
    // MiB, a call that climbs to 280 MiB would show no growth at all.
    const std::uint64_t before = dj::bench::ThisProcessMemory().peakCommit;
    double parse = 0;
    long notes = 0;
    g_hookMs.clear();
    const double first = RunFromPage(*host, L"big0", L"--ui state", &parse, &notes);
    const std::uint64_t after = dj::bench::ThisProcessMemory().peakCommit;
    // The counters are unsigned, so the subtraction is made only when the peak has risen.
    const std::uint64_t extra = after > before ? after - before : 0;
    std::vector<double> page;
    page.push_back(first);
    for (int i = 1; i < 5; ++i)
        page.push_back(RunFromPage(*host, L"big" + std::to_wstring(i), L"--ui state", &parse, &notes));
    // Built once more only for its length, after the peak was read, so that this copy does not
    // count as the call's memory.
    const size_t units = LargeState().size();
    std::printf(
        "5000 notes of 1 KB (%zu UTF-16 units, %ld notes parsed): page %.1f ms (median of 5), hook %.1f ms, "
        "parse in page %.1f ms\n",
        units, notes, Median(page), Median(g_hookMs), parse);
    // Two bytes per UTF-16 unit: about 5.18 million units make 9.9 MiB, so an extra 29.7 MiB would
    // print as 3.00 x.
    std::printf(
        "    peak extra commit of the host process for the first such call: %.1f MiB = %.2f x the answer's "
        "UTF-16 size\n",
        dj::bench::Mib(static_cast<double>(extra)),
        static_cast<double>(extra) / (static_cast<double>(units) * 2.0));
    g_large = false;
    int serial = 0;
    for (int count : {100, 1000}) {
        const std::wstring base = MakeNotes(count);
        const std::wstring key =
            L"Software\\Brindle\\DeskjotterBridgeBench\\" + std::to_wstring(::GetCurrentProcessId());
        // Points the engine at the new notes and at a registry key of this process before the
        // first command of the pass reaches it.
        dj::SetEngineLocations({base, key});
        double runParse = 0;
        long runNotes = 0;
        // An unrecorded run, so that what the first command after the change of location costs
        // stays out of the medians.
        RunFromPage(*host, L"init" + std::to_wstring(count), L"--ui init", &runParse, &runNotes);
        std::vector<double> runPages, hook, parses;
        for (int i = 0; i < kRuns; ++i) {
            g_hookMs.clear();
            runPages.push_back(
                RunFromPage(*host, L"s" + std::to_wstring(++serial), L"--ui state", &runParse, &runNotes));
            // The list was cleared just before the run, so the last entry belongs to it; 0 stands
            // for a run in which the hook recorded nothing.
            hook.push_back(g_hookMs.empty() ? 0 : g_hookMs.back());
            parses.push_back(runParse);
        }
        const double pageMs = Median(runPages), hookMs = Median(hook);
        std::printf(
            "%5d notes (%ld in the answer): page %8.2f ms   hook %8.2f ms   ratio %.2f   (parse in page %.2f "
            "ms)\n",
            count, runNotes, pageMs, hookMs, hookMs > 0 ? pageMs / hookMs : 0.0, Median(parses));
        // The engine is stopped before its registry key is deleted and before the next pass sets
        // other locations.
        dj::StopEngine();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    }
    ::DestroyWindow(host->window.mainWindow);
    // The condition never holds, so this pumps for the full 200 ms and lets messages that follow
    // the window's destruction be handled before the host is torn down.
    dj::bench::PumpMessagesUntil([] { return false; }, 200);
    dj::TearDownToolHost(*host);
    return 0;
}
