// bench-helper.exe: the bare yardsticks of the program benchmark (tools/e2e/program_bench.py), each as a
// process of its own, so that they pay the same process start under Wine as a Deskjotter.exe --api run.
//
//   bench-helper.exe serve <pipe name> <response bytes>   a bare named-pipe echo server (runs until killed)
//   bench-helper.exe call <pipe name> <request bytes>     one round trip; the answer on standard output
//   bench-helper.exe read <folder>                        reads every *.note file of the folder whole;
//                                                         prints "<files> <bytes>"
//   bench-helper.exe act ...                              one action on the shown manager, timed to its
//                                                         painted change (bench_act.h)
//   bench-helper.exe window <width> <height>              one plain visible top-level window of that outer
//                                                         size, its messages pumped until it is closed
#include <windows.h>

#include <string>

#include "api-bench/bare_echo.h"
#include "bench_act.h"
#include "platform/command_line_split.h"
#include "platform/unique_handle.h"

namespace {

void Print(const std::string& text) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr);
}

int ReadFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*.note").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 1;
    size_t files = 0, bytes = 0;
    std::string buffer(1 << 20, '\0');
    do {
        dj::UniqueFile file(::CreateFileW((folder + L"\\" + data.cFileName).c_str(), GENERIC_READ,
                                          FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file) continue;
        DWORD got = 0;
        while (::ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
               got > 0)
            bytes += got;
        ++files;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    Print(std::to_string(files) + " " + std::to_string(bytes) + "\r\n");
    return 0;
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The memory yardstick of a program with one window: nothing in it but the window and its message loop.
int ShowPlainWindow(int width, int height) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"DjBenchPlainWindow";
    if (!::RegisterClassExW(&wc)) return 3;
    const HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"bench plain window",
                                          WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                          width, height, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return 3;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

int wmain(int, wchar_t**) {
    const auto args = dj::SplitProcessCommandLine();
    if (!args || args->size() < 2) return 2;
    const std::wstring mode = (*args)[1];
    if (mode == L"act") return dj::bench::RunManagerAction({args->begin() + 1, args->end()});
    if (args->size() < 3) return 2;
    if (mode == L"read") return ReadFolder((*args)[2]);
    if (args->size() < 4) return 2;
    if (mode == L"window") return ShowPlainWindow(std::stoi((*args)[2]), std::stoi((*args)[3]));
    const std::wstring pipe = L"\\\\.\\pipe\\" + (*args)[2];
    const size_t bytes = std::stoul((*args)[3]);
    if (mode == L"serve") return dj::bench::RunBareEchoServer(pipe, bytes);
    if (mode == L"call") {
        std::string response;
        if (!dj::bench::BareEchoRoundTrip(pipe, std::string(bytes, 'r'), response)) return 3;
        Print(response + "\r\n");
        return 0;
    }
    return 2;
}
