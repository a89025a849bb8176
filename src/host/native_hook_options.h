#pragma once
// How the manager page's command lines become a command name and options. Pure: the tokens come from
// CommandLineToArgvW in the hook, so this pairing logic can be checked without Windows.
#include <string>
#include <vector>

namespace dj {

struct HookOption {
    std::wstring key;
    std::wstring value;
};

struct HookCommand {
    std::wstring name;                // the second token (the first is always "--ui")
    std::vector<HookOption> options;  // in line order; repeated keys stay, the request keeps the last
};

// Reads tokens as the page writes them: "--ui", the command, then "--key value" or "--key=value" options.
// A token that is not an option (shorter than three units or not starting with "--") is skipped; an
// option without "=" takes the next token as its value whatever it looks like, or an empty value at the
// end of the line; an option with an empty key is dropped. False when there are fewer than two tokens.
bool ReadHookCommand(const std::vector<std::wstring>& tokens, HookCommand& command);

}  // namespace dj
