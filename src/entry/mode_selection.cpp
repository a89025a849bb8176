#include "entry/mode_selection.h"

#include "platform/ascii_case.h"

namespace dj {

namespace {
bool IsSwitchStart(wchar_t c) {
    return c == L'-' || c == L'/';
}

}  // namespace

std::wstring TrimLeadingBlanksAndTabs(const wchar_t* text) {
    if (text == nullptr) return {};
    std::wstring_view view(text);
    const size_t first = view.find_first_not_of(L" \t");
    return first == std::wstring_view::npos ? std::wstring() : std::wstring(view.substr(first));
}

ModeDecision DecideMode(const wchar_t* entryText,
                        const std::optional<std::vector<std::wstring>>& processArgs) {
    ModeDecision decision;
    if (processArgs && processArgs->size() >= 2) {
        const std::wstring& first = (*processArgs)[1];
        if (!first.empty() && IsSwitchStart(first[0]) && !AsciiEqualsIgnoreCase(first, L"--gui")) {
            decision.commandLineMode = true;
            return decision;
        }
    }
    decision.hostCommandLine = TrimLeadingBlanksAndTabs(entryText);
    return decision;
}

bool IsHelpToken(std::wstring_view token) {
    if (token.empty() || !IsSwitchStart(token[0])) return false;
    const size_t rest = token.find_first_not_of(L"-/");
    if (rest == std::wstring_view::npos) return false;
    const std::wstring_view word = token.substr(rest);
    return word == L"?" || AsciiEqualsIgnoreCase(word, L"help") || AsciiEqualsIgnoreCase(word, L"h");
}

bool ContainsHelpRequest(const std::vector<std::wstring>& processArgs, OptionTakesValue takesValue) {
    bool apiLine = false;
    for (size_t i = 1; i < processArgs.size(); ++i) {
        const std::wstring& arg = processArgs[i];
        // In an API command line an option's separate value is text of the caller's ("--body /?",
        // "--h 300"), whatever it looks like: only where an option name stands can help be asked for.
        if (apiLine && takesValue && takesValue(arg) && i + 1 < processArgs.size()) {
            ++i;
            continue;
        }
        if (IsHelpToken(arg)) return true;
        if (AsciiEqualsIgnoreCase(arg, L"--api") || AsciiEqualsIgnoreCase(arg.substr(0, 6), L"--api=")) {
            apiLine = true;
        }
    }
    return false;
}

}  // namespace dj
