#pragma once
// Which of the program's uses a command line asks for. Pure logic: the caller splits the line.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dj {

struct ModeDecision {
    bool commandLineMode = false;
    std::wstring hostCommandLine;  // what window mode hands to the host
};

// The entry's text without its leading blanks and tabs (nothing else is trimmed); null counts as empty.
std::wstring TrimLeadingBlanksAndTabs(const wchar_t* text);

// Only the first argument decides: one beginning with '-' or '/' selects command-line mode, unless it is
// exactly "--gui" in any letter case. A failed split (nullopt) selects window mode.
ModeDecision DecideMode(const wchar_t* entryText,
                        const std::optional<std::vector<std::wstring>>& processArgs);

// "-?", "/help", "---HELP", "-/h" and the like: any run of '-' and '/' followed by "?", "help" or "h".
bool IsHelpToken(std::wstring_view token);

// True for an option name whose value is the next argument (the API command line's "--body", "--h", ...).
using OptionTakesValue = bool (*)(std::wstring_view arg);

// Any argument after the program name that is a help token; after "--api", the separate value of an option
// that takesValue names is never one.
bool ContainsHelpRequest(const std::vector<std::wstring>& processArgs, OptionTakesValue takesValue = nullptr);

}  // namespace dj
