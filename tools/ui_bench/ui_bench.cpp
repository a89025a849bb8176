// Median time of "--ui state" and "--ui list" through the native hook (engine thread, note windows open)
// with 100 and 1,000 notes, beside the store's bare listing of the same notes on the calling thread.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_kit/bench_time.h"
#include "engine/engine_host_link.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "host/native_hook/native_hook.h"
#include "notes/note_format.h"
#include "notes/note_store.h"
#include "platform/text_convert.h"

namespace {

using dj::bench::Median;
using dj::bench::NowMs;

constexpr int kRuns = 21;
// Large enough for the state of 1,000 notes; the command runner will pass such a buffer.
constexpr int kCapacity = 4 * 1024 * 1024;

template <typename F>
void Time(std::vector<double>& times, F&& run) {
    const double start = NowMs();
    run();
    times.push_back(NowMs() - start);
}

void RemoveBase(const std::wstring& base) {
    for (const std::wstring& folder : {base + L"\\notes\\trash", base + L"\\notes"}) {
        WIN32_FIND_DATAW data;
        HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileW((folder + L"\\" + data.cFileName).c_str());
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
        ::RemoveDirectoryW(folder.c_str());
    }
    ::RemoveDirectoryW(base.c_str());
}

std::wstring MakeBase(int notes) {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring base = std::wstring(temp) + L"dj-ui-bench-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(notes);
    // Wine reuses process ids: a folder left by an earlier, interrupted run must not add its notes.
    RemoveBase(base);
    ::CreateDirectoryW(base.c_str(), nullptr);
    dj::NoteStore store(base);
    store.PrepareFolders();
    for (int i = 0; i < notes; ++i) {
        dj::NoteRecord note;
        note.id = dj::NoteStore::NewNoteId();
        note.body = "Note " + std::to_string(i) + "\r\nA second line of text, as notes usually have.";
        note.folder = (i % 3 == 0) ? "Work" : "";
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

bool RunHook(const wchar_t* line, std::wstring& buffer, size_t& answerUnits) {
    const int code = dj::NativeHook(line, buffer.data(), kCapacity);
    answerUnits = wcslen(buffer.c_str());
    return code == 0;
}

void Measure(int notes) {
    const std::wstring base = MakeBase(notes);
    const std::wstring key =
        L"Software\\Brindle\\DeskjotterBench\\" + std::to_wstring(::GetCurrentProcessId());
    dj::SetEngineLocations({base, key});
    std::wstring buffer(kCapacity, L'\0');
    size_t units = 0;
    const double startMs = NowMs();
    if (!RunHook(L"--ui init", buffer, units)) {
        std::printf("%d notes: the first command failed: %s\n", notes, dj::WideToUtf8(buffer).c_str());
        dj::StopEngine();
        RemoveBase(base);
        return;
    }
    const double initMs = NowMs() - startMs;

    // Interleaved, so that caching and background work weigh on all three alike.
    size_t stateUnits = 0, listUnits = 0;
    bool ok = true;
    dj::NoteStore store(base);
    std::vector<dj::NoteRecord> listed;
    std::vector<double> bare, bareOnEngine, state, list;
    for (int i = 0; i < kRuns; ++i) {
        Time(bare, [&] { store.ListNotes(listed); });
        // The same listing on the engine thread, handed over as the hook does, without command or JSON.
        Time(bareOnEngine, [&] { dj::RunOnEngineThread([&] { store.ListNotes(listed); }, 60000); });
        Time(state, [&] { ok &= RunHook(L"--ui state", buffer, stateUnits); });
        Time(list, [&] { ok &= RunHook(L"--ui list", buffer, listUnits); });
    }
    const double bareMs = Median(bare), engineMs = Median(bareOnEngine), stateMs = Median(state),
                 listMs = Median(list);

    std::printf("%5d notes  (first command with start-up and %zu note windows: %.0f ms)\n", notes,
                listed.size(), initMs);
    std::printf("    bare listing (NoteStore::ListNotes):  %8.2f ms\n", bareMs);
    std::printf("    the same on the engine thread:         %8.2f ms   ratio %.2f\n", engineMs,
                engineMs / bareMs);
    std::printf("    --ui state (%7zu UTF-16 units):     %8.2f ms   ratio %.2f\n", stateUnits, stateMs,
                stateMs / bareMs);
    std::printf("    --ui list  (%7zu UTF-16 units):     %8.2f ms   ratio %.2f\n", listUnits, listMs,
                listMs / bareMs);
    if (!ok) std::printf("    (some commands failed)\n");

    dj::StopEngine();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    RemoveBase(base);
}

}  // namespace

int wmain() {
    // The program has windows before its engine starts; the first window brings up Wine's display driver.
    HWND warm =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    std::printf("Median of %d runs each; the hook carries each command to the engine thread and back.\n",
                kRuns);
    for (int notes : {100, 1000}) Measure(notes);
    ::DestroyWindow(warm);
    return 0;
}
