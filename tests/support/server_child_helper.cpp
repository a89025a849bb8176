// Test helper for the long-running child launcher (server_child.h), whose contract starts with the child's
// first output line; a test program cannot play that part, as its framework prints first.
//
//   test-server-child.exe serve                  "ready to serve", "early line"; reads its input to the end,
//                                                then "stopped" and exit code 3
//   test-server-child.exe announce-and-linger    "ready", then 90 s of ignoring its input
//   test-server-child.exe silent                 90 s without a word
//   test-server-child.exe probe <handle value>   "probe=held" or "probe=absent": whether that value is a
//                                                handle of its own; then reads its input to the end
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

void Say(const char* lines) {
    std::fputs(lines, stdout);
    std::fflush(stdout);
}

void ReadInputToTheEnd() {
    char buffer[256];
    while (std::fread(buffer, 1, sizeof(buffer), stdin) > 0) {
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const wchar_t* mode = argv[1];
    if (std::wcscmp(mode, L"serve") == 0) {
        Say("ready to serve\nearly line\n");
        ReadInputToTheEnd();
        Say("stopped\n");
        return 3;
    }
    if (std::wcscmp(mode, L"announce-and-linger") == 0) {
        Say("ready\n");
        ::Sleep(90000);
        return 0;
    }
    if (std::wcscmp(mode, L"silent") == 0) {
        ::Sleep(90000);
        return 0;
    }
    if (std::wcscmp(mode, L"probe") == 0 && argc >= 3) {
        const auto handle =
            reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::wcstoull(argv[2], nullptr, 10)));
        DWORD flags = 0;
        Say(::GetHandleInformation(handle, &flags) ? "probe=held\n" : "probe=absent\n");
        ReadInputToTheEnd();
        return 0;
    }
    return 2;
}
