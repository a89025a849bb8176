// Prints, in one run: listing 1,000 and 10,000 notes against bare reading of the same files (the ratio is
// the figure), the median time of one save with its flush in stores of 1, 1,001 and 10,001 notes, and the
// engine's snapshot after one change at 1,000 and 10,000 notes against copying every record. Usage:
// notes_bench [folder] (default: a new folder under the temporary folder, removed afterwards).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_kit/bench_time.h"
#include "notes/note_format.h"
#include "notes/note_index.h"
#include "notes/note_store.h"
#include "platform/unique_handle.h"

namespace {

using dj::NoteRecord;
using dj::NoteStore;
using dj::bench::Median;
using dj::bench::NowMs;

// A note of typical size: a few lines of text, every header field set.
NoteRecord SampleNote(int i) {
    NoteRecord r;
    char id[32];
    std::snprintf(id, sizeof id, "20240105093011-%05d", i);  // unique whatever the clock does
    r.id = id;
    r.folder = i % 3 ? "Work" : "";
    r.x = 100 + i % 700;
    r.y = 80 + i % 500;
    r.w = 320;
    r.h = 240;
    r.created = r.modified = "2024-01-05T09:30:11";
    for (int line = 0; line < 4; ++line) {
        r.body += "Line " + std::to_string(line) + " of note " + std::to_string(i) +
                  ": call the printer people about the toner order\r\n";
    }
    return r;
}

// What any listing has to do at least: enumerate the folder and read every file whole.
size_t BareRead(const std::wstring& folder, std::vector<char>& buffer) {
    size_t total = 0;
    WIN32_FIND_DATAW data;
    dj::UniqueFindHandle find(::FindFirstFileExW((folder + L"\\*.note").c_str(), FindExInfoBasic, &data,
                                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return 0;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        dj::UniqueFile file(::CreateFileW((folder + L"\\" + data.cFileName).c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) continue;
        DWORD got = 0;
        while (::ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
               got > 0) {
            total += got;
        }
    } while (::FindNextFileW(find.Get(), &data));
    return total;
}

void RemoveFolderTree(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    dj::UniqueFindHandle find(::FindFirstFileW((path + L"\\*").c_str(), &data));
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveFolderTree(path + L"\\" + name);
            else
                ::DeleteFileW((path + L"\\" + name).c_str());
        } while (::FindNextFileW(find.Get(), &data));
    }
    find.Reset();
    ::RemoveDirectoryW(path.c_str());
}

bool MeasureListing(const std::wstring& base, int count, int rounds) {
    const std::wstring folder = base + L"\\list" + std::to_wstring(count);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const NoteStore store(folder);
    if (!store.PrepareFolders()) return false;
    // Plain writes: the files only need to exist, and thousands of flushed saves would take minutes.
    for (int i = 0; i < count; ++i) {
        const NoteRecord note = SampleNote(i);
        const std::string bytes = dj::SerializeNote(note);
        dj::UniqueFile file(::CreateFileW(
            (store.NotesFolder() + L"\\" + std::wstring(note.id.begin(), note.id.end()) + L".note").c_str(),
            GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!file ||
            !::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
            std::printf("could not create note %d\n", i);
            return false;
        }
    }
    std::vector<char> buffer(64 * 1024);
    std::vector<NoteRecord> notes;
    // Warm both roads once, then alternate so that neither gains from the other's cache.
    BareRead(store.NotesFolder(), buffer);
    store.ListNotes(notes);
    std::vector<double> bare, listed;
    size_t bytes = 0;
    for (int round = 0; round < rounds; ++round) {
        double start = NowMs();
        bytes = BareRead(store.NotesFolder(), buffer);
        bare.push_back(NowMs() - start);
        start = NowMs();
        store.ListNotes(notes);
        listed.push_back(NowMs() - start);
    }
    if (static_cast<int>(notes.size()) != count) {
        std::printf("listed %zu of %d notes\n", notes.size(), count);
        return false;
    }
    const double bareMs = Median(bare), listMs = Median(listed);
    std::printf(
        "list %6d notes (%zu bytes): ListNotes %8.1f ms, bare read %8.1f ms, ratio %.2f (median of %d)\n",
        count, bytes, listMs, bareMs, listMs / bareMs, rounds);
    return true;
}

// One note saved again and again in a store whose notes folder holds `others` notes besides it: a save must
// cost the same whatever the size of the store.
bool MeasureSave(const std::wstring& folder, int others, int rounds) {
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const NoteStore store(folder);
    // As the engine starts: after recovery the store knows every pending save.
    if (!store.PrepareFolders() || store.RecoverTempFiles() != 0) return false;
    NoteRecord note = SampleNote(others);
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        note.body[0] = static_cast<char>('A' + round % 26);
        const double start = NowMs();
        if (!store.SaveNote(note)) return false;
        times.push_back(NowMs() - start);
    }
    std::printf(
        "save one note (%zu bytes, flushed, replacing) beside %5d others: median %.3f ms, p90 %.3f ms (%d "
        "saves)\n",
        dj::SerializeNote(note).size(), others, Median(times), dj::bench::Percentile90(times), rounds);
    return true;
}

// What the engine pays after each change for the snapshot its reads answer from on other threads: one entry
// of the folder changes, then both folders are shared again (the old snapshot's pointers released). Beside
// it, the same listing copied record by record, as a snapshot that copied texts would.
bool MeasureShare(const std::wstring& folder, int count, int rounds) {
    const NoteStore store(folder);
    dj::NoteIndex index(store.NotesFolder(), store.TrashFolder());
    index.Rebuild(nullptr);
    // The saves before left one note more in the folder.
    if (static_cast<int>(index.ListedCount(dj::NoteFolder::Notes)) < count) return false;
    dj::SharedNoteEntries notes, trash;
    index.Share(dj::NoteFolder::Notes, notes);
    std::vector<double> shared, copied;
    size_t copiedCount = 0;
    for (int round = 0; round < rounds; ++round) {
        NoteRecord changed = SampleNote(round % count);
        changed.body += "changed";
        const std::wstring name = std::wstring(changed.id.begin(), changed.id.end()) + L".note";
        index.TakeSaved(name, changed);
        double start = NowMs();
        index.Share(dj::NoteFolder::Notes, notes);
        index.Share(dj::NoteFolder::Trash, trash);
        shared.push_back(NowMs() - start);
        start = NowMs();
        copiedCount = index.Listed(dj::NoteFolder::Notes).size();
        copied.push_back(NowMs() - start);
    }
    std::printf(
        "snapshot after one change, %d notes: shared entries %.3f ms (median, p90 %.3f), every record copied "
        "%.3f ms (%zu records), ratio %.2f (%d rounds)\n",
        count, Median(shared), dj::bench::Percentile90(shared), Median(copied), copiedCount,
        Median(shared) / Median(copied), rounds);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring base;
    bool own = false;
    if (argc > 1) {
        base = argv[1];
    } else {
        wchar_t temp[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH, temp);
        base = std::wstring(temp) + L"notes_bench-" + std::to_wstring(::GetCurrentProcessId());
        own = true;
    }
    ::CreateDirectoryW(base.c_str(), nullptr);
    // The saves run in the listing's folders, which hold 1,000 and 10,000 notes by then.
    const bool ok = MeasureListing(base, 1000, 9) && MeasureListing(base, 10000, 5) &&
                    MeasureSave(base + L"\\save", 0, 201) && MeasureSave(base + L"\\list1000", 1000, 201) &&
                    MeasureSave(base + L"\\list10000", 10000, 201) &&
                    MeasureShare(base + L"\\list1000", 1000, 51) &&
                    MeasureShare(base + L"\\list10000", 10000, 51);
    if (own) RemoveFolderTree(base);
    return ok ? 0 : 1;
}
