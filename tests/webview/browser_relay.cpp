// Test program that stands where Edge stands on a Windows PC. The web view layer starts it as it starts
// Edge (two inherited pipe handles named by --remote-debugging-io-pipes, a job object) and it relays
// every DevTools byte between those handles and a Linux Chromium that it starts over the FIFO road, so the
// layer's handle road runs under Wine against a real browser.
//
// Before relaying it checks what the layer promised Edge: exactly the two pipe handles inherited, the
// DevTools switches on its command line and a user data folder of the program's own. A broken promise is
// written to "relay-report.txt" in the user data folder and the relay ends without answering, so the
// layer sees a browser that does not start.
//
// When the layer's end of the pipe closes the relay keeps its Chromium running, as a browser that missed
// the close would: only the job ends it then. DJ_RELAY_BEHAVIOUR=end or silent makes it a browser that
// fails (see below); frames-stop, one whose screencast stops after its first two frames.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "webview/browser/browser_discovery.h"
#include "webview/browser/browser_pipe.h"
#include "webview/logic/browser_command.h"
#include "webview/wide_text.h"

namespace {

using dj::webview::BrowserPipe;

// The handle values a process starts with are small; 16 Ki values cover any table the loader makes.
constexpr std::uintptr_t kLastHandleValue = 0x10000;

// Wine gives every process copies of its parent's standard handles, whatever the handle list says; they
// are the process's own standard handles, not handles the layer passed on.
std::vector<HANDLE> InheritableHandles() {
    const HANDLE standard[] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                               ::GetStdHandle(STD_ERROR_HANDLE)};
    std::vector<HANDLE> found;
    for (std::uintptr_t value = 4; value <= kLastHandleValue; value += 4) {
        const HANDLE handle = reinterpret_cast<HANDLE>(value);
        if (std::find(std::begin(standard), std::end(standard), handle) != std::end(standard)) continue;
        DWORD flags = 0;
        if (::GetHandleInformation(handle, &flags) && (flags & HANDLE_FLAG_INHERIT)) found.push_back(handle);
    }
    return found;
}

std::string HandleText(HANDLE handle) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
}

std::string HandleList(const std::vector<HANDLE>& handles) {
    std::string list;
    for (HANDLE handle : handles) {
        list += ' ';
        list += HandleText(handle);
    }
    return list;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

struct RelayLine {
    HANDLE read = nullptr;   // the layer writes, we read
    HANDLE write = nullptr;  // we write, the layer reads
    std::string userDataFolder;
    bool debuggingPipe = false;
    std::vector<std::string> extra;  // the layer's own switches beyond the standard ones
};

std::string Switch(const std::string& argument) {
    return argument.substr(0, argument.find('='));
}

// Everything after the program's name; the standard switches of BrowserArguments are left out of extra
// (the FIFO road adds them again), and so is the Windows-only pipe switch.
RelayLine ReadLine(const std::vector<std::string>& arguments, std::string& problem) {
    RelayLine line;
    const std::vector<std::string> standard = dj::webview::BrowserArguments("", {});
    bool pipes = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (StartsWith(argument, "--remote-debugging-io-pipes=")) {
            const char* cursor = argument.c_str() + std::strlen("--remote-debugging-io-pipes=");
            char* end = nullptr;
            line.read =
                reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(cursor, &end, 10)));
            if (*end == ',')
                line.write =
                    reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(end + 1, &end, 10)));
            pipes = *end == '\0' && line.read && line.write;
            continue;
        }
        if (StartsWith(argument, "--user-data-dir=")) {
            line.userDataFolder = argument.substr(std::strlen("--user-data-dir="));
            continue;
        }
        if (argument == "--remote-debugging-pipe") line.debuggingPipe = true;
        const bool isStandard = std::any_of(standard.begin(), standard.end(), [&](const std::string& s) {
            return s == argument || (Switch(s) == "--user-data-dir" && Switch(argument) == Switch(s));
        });
        if (!isStandard) line.extra.push_back(argument);
    }
    if (!line.debuggingPipe)
        problem = "no --remote-debugging-pipe";
    else if (!pipes)
        problem = "no --remote-debugging-io-pipes=<read>,<write>";
    else if (line.userDataFolder.size() < 3 || line.userDataFolder[1] != ':' ||
             line.userDataFolder[2] != '\\')
        problem = "no absolute --user-data-dir: \"" + line.userDataFolder + "\"";
    return line;
}

std::string CheckHandles(const std::vector<HANDLE>& inherited, const RelayLine& line) {
    const bool exact = inherited.size() == 2 &&
                       std::find(inherited.begin(), inherited.end(), line.read) != inherited.end() &&
                       std::find(inherited.begin(), inherited.end(), line.write) != inherited.end();
    if (!exact) {
        std::string text = "inherited handles:" + HandleList(inherited);
        text += " (expected " + HandleText(line.read) + " " + HandleText(line.write) + ")";
        return text;
    }
    if (::GetFileType(line.read) != FILE_TYPE_PIPE || ::GetFileType(line.write) != FILE_TYPE_PIPE)
        return "the io-pipes handles are not pipes";
    return {};
}

std::string CheckUserDataFolder(const std::string& folder) {
    // A test that knows the folder the program must use names it; the program's folder is its own, never
    // another program's profile.
    wchar_t expected[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"DJ_RELAY_EXPECT_USER_DATA", expected, MAX_PATH) > 0 &&
        ::CompareStringOrdinal(expected, -1, dj::webview::Utf8ToWideKeepingSurrogates(folder).c_str(), -1,
                               TRUE) != CSTR_EQUAL)
        return "user data folder \"" + folder + "\", expected \"" +
               dj::webview::WideToUtf8KeepingSurrogates(expected) + "\"";
    return {};
}

void WriteReport(const std::string& userDataFolder, const std::string& text) {
    if (userDataFolder.empty()) return;
    const std::wstring folder = dj::webview::Utf8ToWideKeepingSurrogates(userDataFolder);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const HANDLE file = ::CreateFileW((folder + L"\\relay-report.txt").c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

// The layer to Chromium. At the layer's end of file the relay stops reading and lets Chromium be.
void RelayToBrowser(HANDLE from, BrowserPipe* to) {
    char buffer[1 << 16];
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(from, buffer, sizeof buffer, &read, nullptr) || read == 0) return;
        if (!to->Write(buffer, read)) return;
    }
}

// Chromium to the layer, until Chromium's end closes. With framesToPass set, the screencast frames after
// that many are dropped unanswered, as a browser whose screencast stops while the page goes on.
void RelayToLayer(BrowserPipe* from, HANDLE to, int framesToPass) {
    char buffer[1 << 16];
    std::string pending;
    int framesSeen = 0;
    for (;;) {
        const size_t read = from->Read(buffer, sizeof buffer);
        if (read == 0) return;
        std::string_view out(buffer, read);
        if (framesToPass >= 0) {
            pending.append(buffer, read);
            std::string kept;
            size_t start = 0;
            for (size_t end; (end = pending.find('\0', start)) != std::string::npos; start = end + 1) {
                const std::string_view message(pending.data() + start, end + 1 - start);
                const bool frame =
                    message.find("\"method\":\"Page.screencastFrame\"") != std::string_view::npos;
                if (frame && ++framesSeen > framesToPass) continue;
                kept.append(message);
            }
            pending.erase(0, start);
            if (kept.empty()) continue;
            DWORD written = 0;
            if (!::WriteFile(to, kept.data(), static_cast<DWORD>(kept.size()), &written, nullptr) ||
                written != kept.size())
                return;
            continue;
        }
        DWORD written = 0;
        if (!::WriteFile(to, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) ||
            written != out.size())
            return;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // First, before anything of ours opens a handle.
    const std::vector<HANDLE> inherited = InheritableHandles();

    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(dj::webview::WideToUtf8KeepingSurrogates(argv[i]));
    std::string problem;
    RelayLine line = ReadLine(arguments, problem);
    if (problem.empty()) problem = CheckHandles(inherited, line);
    if (problem.empty()) problem = CheckUserDataFolder(line.userDataFolder);

    std::string report = "handles:" + HandleList(inherited);
    report += "\nline:";
    for (size_t i = 1; i < arguments.size(); ++i) {
        report += ' ';
        report += arguments[i];
    }
    report += "\n";
    if (!problem.empty()) {
        WriteReport(line.userDataFolder, report + "refused: " + problem + "\n");
        return 2;
    }

    // Two browsers that fail as browsers do: one that ends at once, one whose first answer never comes
    // (it holds the pipe until the job ends it).
    wchar_t behaviour[16] = {};
    ::GetEnvironmentVariableW(L"DJ_RELAY_BEHAVIOUR", behaviour, 16);
    if (std::wstring(behaviour) == L"end") {
        WriteReport(line.userDataFolder, report + "ended at once\n");
        return 1;
    }
    if (std::wstring(behaviour) == L"silent") {
        WriteReport(line.userDataFolder, report + "silent\n");
        ::Sleep(INFINITE);
    }

    // The Linux Chromium the layer itself would take under Wine; our own name must not be found again.
    ::SetEnvironmentVariableW(L"DESKJOTTER_BROWSER", nullptr);
    const auto chromium = dj::webview::FindBrowser(nullptr);
    if (!chromium || !chromium->underWine) {
        WriteReport(line.userDataFolder, report + "refused: no Linux Chromium\n");
        return 3;
    }
    const std::wstring userData = dj::webview::Utf8ToWideKeepingSurrogates(line.userDataFolder);
    dj::webview::LaunchResult launched = dj::webview::LaunchWithFifos(*chromium, userData, line.extra, 30000);
    if (!launched.pipe) {
        WriteReport(line.userDataFolder, report + "refused: " + launched.error + "\n");
        return 4;
    }
    WriteReport(line.userDataFolder, report + "relaying\n");

    std::thread(RelayToBrowser, line.read, launched.pipe.get()).detach();
    RelayToLayer(launched.pipe.get(), line.write, std::wstring(behaviour) == L"frames-stop" ? 2 : -1);
    // Chromium ended. The other direction may still be inside a Write, so the pipe is not released here:
    // the process's end closes its FIFOs.
    ::ExitProcess(0);
}
