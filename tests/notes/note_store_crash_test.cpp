// Hard kills of a process while it saves a large note, again and again: the next start finds the note
// holding the last acknowledged text or the one being written, always whole, and no temporary file left.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "notes/note_format.h"
#include "platform/text_convert.h"
#include "platform/unique_handle.h"
#include "store_fixture.h"
#include "support/test_paths.h"

namespace dj::test {
namespace {

constexpr size_t kStormBytes = 3 * 1024 * 1024;

// As the probe writes generation n (see notes_probe.cpp).
std::string StormBody(unsigned n) {
    std::string body = "gen=" + std::to_string(n) + ";";
    body.resize(kStormBytes, static_cast<char>('a' + n % 26));
    return body;
}

// The last "acked N" line of the probe's output; 0 when it acknowledged nothing.
unsigned LastAcked(const std::string& out) {
    const size_t at = out.rfind("acked ");
    if (at == std::string::npos) return 0;
    return static_cast<unsigned>(std::stoul(out.substr(at + 6)));
}

// Generation number of a whole storm body; -1 when the body is cut short or mixed.
long WholeGeneration(const std::string& body) {
    if (body.rfind("gen=", 0) != 0) return -1;
    const size_t semicolon = body.find(';');
    if (semicolon == std::string::npos) return -1;
    const unsigned n = static_cast<unsigned>(std::stoul(body.substr(4, semicolon - 4)));
    return body == StormBody(n) ? static_cast<long>(n) : -1;
}

std::vector<std::wstring> Leftovers(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return names;
    do {
        const std::wstring name = data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (name.size() < 5 || name.substr(name.size() - 5) != L".note") names.push_back(name);
    } while (::FindNextFileW(find.Get(), &data));
    return names;
}

// Everything a file holds; files under /proc report no size, so this reads to the end.
std::string ReadToEnd(const std::wstring& path) {
    std::string bytes;
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    return bytes;
}

// The Unix process id of the process whose command line contains marker, through the host's /proc; 0 when
// none is found. Under Wine, TerminateProcess lets a thread finish the write it is in; a power cut or a
// killed Unix process does not, so the test kills the Unix process.
unsigned long UnixProcessWith(const std::string& marker) {
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(::FindFirstFileW(L"Z:\\proc\\*", &data));
    if (!find) return 0;
    do {
        const std::wstring name = data.cFileName;
        if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
        if (ReadToEnd(L"Z:\\proc\\" + name + L"\\cmdline").find(marker) != std::string::npos) {
            return std::stoul(name);
        }
    } while (::FindNextFileW(find.Get(), &data));
    return 0;
}

bool RunUnixCommand(const std::wstring& command) {
    std::wstring line = L"/bin/sh -c \"" + command + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &si, &pi)) {
        return false;
    }
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    // A Unix program's handle need not signal its end under Wine: the killed probe's end is what counts.
    ::WaitForSingleObject(process.Get(), 2000);
    return true;
}

// Starts the probe's save storm with its output in a file, kills its process hard after delayMs (SIGKILL of
// the Unix process), returns what it printed.
std::string KillStormAfter(const std::wstring& base, unsigned delayMs) {
    const std::wstring outPath = base + L"\\acked.txt";
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    UniqueFile out(::CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(out);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = INVALID_HANDLE_VALUE;
    si.hStdOutput = si.hStdError = out.Get();
    std::wstring line = L"\"" + BinaryPath(L"tests/notes/notes_probe.exe") + L"\" storm \"" + base + L"\" " +
                        std::to_wstring(kStormBytes);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &si, &pi)) {
        ADD_FAILURE() << "probe did not start";
        return {};
    }
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    out.Reset();
    // The temporary folder's own name is unique to this try.
    const std::string marker = WideToUtf8(base.substr(base.find_last_of(L'\\') + 1));
    unsigned long unixPid = 0;
    for (int i = 0; i < 100 && unixPid == 0; ++i) {
        unixPid = UnixProcessWith(marker);
        if (unixPid == 0) ::Sleep(20);
    }
    ::Sleep(delayMs);
    DWORD code = 0;
    EXPECT_TRUE(::GetExitCodeProcess(process.Get(), &code));
    EXPECT_EQ(code, STILL_ACTIVE) << "the storm ended by itself";
    if (unixPid != 0) {
        EXPECT_TRUE(RunUnixCommand(L"kill -9 " + std::to_wstring(unixPid)));
    } else {
        ADD_FAILURE() << "no Unix process found for the probe";
        ::TerminateProcess(process.Get(), 9);
    }
    EXPECT_EQ(::WaitForSingleObject(process.Get(), 20000), WAIT_OBJECT_0);
    return ReadFileBytes(outPath);
}

TEST(NoteStoreCrash, HardKillsDuringLargeSavesLeaveTheOldOrTheNewTextWhole) {
    constexpr int kTries = 32;
    std::mt19937 random(20261218u);
    // Spread over the probe's start and its first several saves.
    std::uniform_int_distribution<unsigned> delay(150, 1500);
    int newer = 0, older = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt));
        TempFolder base(L"crash");
        NoteStore store(base.Path());
        ASSERT_TRUE(store.PrepareFolders());
        NoteRecord first;
        first.id = "storm";
        first.body = StormBody(0);
        ASSERT_TRUE(store.SaveNote(first));

        const unsigned acked = LastAcked(KillStormAfter(base.Path(), delay(random)));

        // The next start.
        store.RecoverTempFiles();
        EXPECT_EQ(Leftovers(store.NotesFolder()), std::vector<std::wstring>{});
        EXPECT_EQ(Leftovers(store.TrashFolder()), std::vector<std::wstring>{});
        std::vector<NoteRecord> notes;
        store.ListNotes(notes);
        ASSERT_EQ(notes.size(), 1u);
        const long generation = WholeGeneration(notes[0].body);
        EXPECT_NE(generation, -1) << "a cut or mixed text of " << notes[0].body.size() << " bytes";
        // Never older than what was acknowledged, at most the one save that was under way.
        EXPECT_GE(generation, static_cast<long>(acked));
        EXPECT_LE(generation, static_cast<long>(acked) + 1);
        (generation == static_cast<long>(acked) ? older : newer)++;
    }
    RecordProperty("kept_acknowledged", older);
    RecordProperty("kept_unacknowledged_whole", newer);
}

}  // namespace
}  // namespace dj::test
