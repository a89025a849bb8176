// Prints the working set of a process with 0, 1 and 100 open note windows. Each count is measured in a
// fresh child process of this program, which stores that many notes in a temporary folder, starts the
// engine, lets it open a window per note, waits until every window has painted and reads its own memory
// counters. Usage: note_window_bench            (the table)
//                  note_window_bench --child N  (one measurement, one line)
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "bench_kit/bench_memory.h"
#include "engine/engine_ready.h"
#include "engine/engine_state.h"
#include "engine/engine_task.h"
#include "engine/native_engine.h"
#include "notes/note_format.h"
#include "notes/note_store.h"
#include "notewindow/note_window.h"
#include "platform/unique_handle.h"

namespace {

struct Memory {
    double workingSetMiB = 0;
    double peakWorkingSetMiB = 0;
};

Memory ReadMemory() {
    const dj::bench::ProcessMemory now = dj::bench::ThisProcessMemory();
    return {dj::bench::Mib(static_cast<double>(now.workingSet)),
            dj::bench::Mib(static_cast<double>(now.peakWorkingSet))};
}

std::wstring NewFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"dj-note-window-bench-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void RemoveFolder(const std::wstring& folder) {
    for (const wchar_t* sub : {L"\\notes\\trash", L"\\notes"}) {
        WIN32_FIND_DATAW data;
        const std::wstring dir = folder + sub;
        dj::UniqueFindHandle find(::FindFirstFileW((dir + L"\\*").c_str(), &data));
        if (find) {
            do {
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    ::DeleteFileW((dir + L"\\" + data.cFileName).c_str());
            } while (::FindNextFileW(find.Get(), &data));
        }
        ::RemoveDirectoryW(dir.c_str());
    }
    ::RemoveDirectoryW(folder.c_str());
}

// A typical note: a few lines of text at a cascading place on the screen.
dj::NoteRecord SampleNote(int i) {
    dj::NoteRecord r;
    r.id = "bench-" + std::to_string(i);
    r.body = "购物清单 " + std::to_string(i) + "\r\n牛奶\r\n面包\r\n给房东回电话";
    r.x = 40 + (i % 20) * 40;
    r.y = 40 + (i % 15) * 40;
    r.w = 320;
    r.h = 240;
    r.created = r.modified = "2025-03-01T09:30:00";
    return r;
}

int MeasureChild(int notes) {
    const std::wstring folder = NewFolder();
    {
        dj::NoteStore store(folder);
        store.PrepareFolders();
        // An empty trash with no notes is a first run; one trashed note keeps this a plain start.
        dj::NoteRecord binned = SampleNote(-1);
        store.SaveNote(binned);
        store.MoveToTrash(binned.id);
        for (int i = 0; i < notes; ++i) store.SaveNote(SampleNote(i));
    }
    dj::SetEngineLocations(
        {folder, L"Software\\Brindle\\DeskjotterBench\\" + std::to_wstring(::GetCurrentProcessId())});

    bool ready = false;
    int open = -1;
    if (dj::EnsureEngineThread()) {
        dj::RunOnEngineThread([&] { ready = dj::EnsureEngineReady(); }, 60000);
        // Every window painted and the queue drained before reading the counters.
        dj::RunOnEngineThread(
            [&] {
                for (dj::NoteWindow* note : dj::OpenNoteWindows()) ::UpdateWindow(note->window);
                open = dj::CountNoteWindows();
            },
            60000);
        ::Sleep(500);
        dj::RunOnEngineThread([] {}, 60000);
    }
    const Memory m = ReadMemory();
    std::printf("%d %d %.1f %.1f\n", ready ? 1 : 0, open, m.workingSetMiB, m.peakWorkingSetMiB);
    dj::StopEngine();
    ::RegDeleteKeyW(
        HKEY_CURRENT_USER,
        (L"Software\\Brindle\\DeskjotterBench\\" + std::to_wstring(::GetCurrentProcessId())).c_str());
    RemoveFolder(folder);
    return ready ? 0 : 1;
}

// Runs this program with --child N and returns its one line.
std::string RunChild(int notes) {
    wchar_t self[MAX_PATH + 1] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" --child " + std::to_wstring(notes);
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readRaw = nullptr, writeRaw = nullptr;
    if (!::CreatePipe(&readRaw, &writeRaw, &inherit, 0)) return {};
    dj::UniqueHandle read(readRaw), write(writeRaw);
    ::SetHandleInformation(read.Get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write.Get();
    si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return {};
    dj::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    write.Reset();
    std::string out;
    char buffer[256];
    DWORD got = 0;
    while (::ReadFile(read.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) out.append(buffer, got);
    ::WaitForSingleObject(process.Get(), INFINITE);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"--child") == 0) return MeasureChild(_wtoi(argv[2]));
    std::printf("Working set of the process with open note windows (each count in a fresh process)\n");
    std::printf("%8s %8s %16s %21s\n", "notes", "windows", "working set MiB", "peak working set MiB");
    double base = 0, one = 0;
    for (int notes : {0, 1, 100}) {
        int ready = 0, open = 0;
        double ws = 0, peak = 0;
        const std::string line = RunChild(notes);
        if (std::sscanf(line.c_str(), "%d %d %lf %lf", &ready, &open, &ws, &peak) != 4 || !ready) {
            std::printf("%8d  measurement failed: %s\n", notes, line.c_str());
            continue;
        }
        std::printf("%8d %8d %16.1f %21.1f\n", notes, open, ws, peak);
        if (notes == 0) base = ws;
        if (notes == 1) one = ws;
        if (notes == 100 && one > 0) {
            std::printf("per window beyond the first: %.1f KiB of working set; the first window: %.1f MiB\n",
                        (ws - one) * 1024.0 / 99.0, one - base);
        }
    }
    return 0;
}
