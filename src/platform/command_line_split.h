#pragma once
// CommandLineToArgvW behind a value type, so that callers never hold the LocalFree'd array.
#include <optional>
#include <string>
#include <vector>

namespace dj {

// Splits with CommandLineToArgvW (the first token follows the program-name rules). An empty text gives an
// empty list without calling the platform; nullopt means the platform split failed.
std::optional<std::vector<std::wstring>> SplitCommandLine(const wchar_t* text);

// The current process's command line, split the same way.
std::optional<std::vector<std::wstring>> SplitProcessCommandLine();

}  // namespace dj
