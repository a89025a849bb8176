#include "platform/command_line_split.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/unique_handle.h"

namespace dj {

std::optional<std::vector<std::wstring>> SplitCommandLine(const wchar_t* text) {
    // CommandLineToArgvW answers an empty text with the program's own path; an empty line has no tokens.
    if (text == nullptr || *text == L'\0') return std::vector<std::wstring>{};
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(text, &count);
    if (argv == nullptr) return std::nullopt;
    UniqueLocalMemory owner(reinterpret_cast<HLOCAL>(argv));
    std::vector<std::wstring> tokens;
    tokens.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) tokens.emplace_back(argv[i] ? argv[i] : L"");
    return tokens;
}

std::optional<std::vector<std::wstring>> SplitProcessCommandLine() {
    return SplitCommandLine(::GetCommandLineW());
}

}  // namespace dj
