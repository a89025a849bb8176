// A console program for the runner's child-process runs: "echo <text>" prints the text (UTF-8) and ends
// with 0; "nul" prints a, NUL, b; "big" prints 200,000 z; "sleep <ms>" waits; "exit <n>" ends with n. Words
// are taken in order.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {
void Write(const std::string& bytes) {
    DWORD done = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &done,
                nullptr);
}
std::string ToUtf8(const wchar_t* text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    int code = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring word = argv[i];
        if (word == L"echo" && i + 1 < argc) {
            Write(ToUtf8(argv[++i]));
        } else if (word == L"big") {
            Write(std::string(200000, 'z'));
        } else if (word == L"nul") {
            Write(std::string("a\0b", 3));
        } else if (word == L"sleep" && i + 1 < argc) {
            ::Sleep(static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10)));
        } else if (word == L"exit" && i + 1 < argc) {
            code = static_cast<int>(std::wcstol(argv[++i], nullptr, 10));
        }
    }
    return code;
}
