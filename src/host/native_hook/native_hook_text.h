#pragma once
// The hook's two texts, pure so that their rules are checked without Windows: the manager page's command
// line read into a command name and options, and the answer copied into the caller's buffer. An answer is
// never cut: cut JSON is unreadable for the page, which would then show nothing at all.
#include <string>
#include <string_view>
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
// The tokens come from CommandLineToArgvW in the hook. A token that is not an option (shorter than three
// units or not starting with "--") is skipped; an option without "=" takes the next token as its value
// whatever it looks like, or an empty value at the end of the line; an option with an empty key is
// dropped. False when there are fewer than two tokens.
bool ReadHookCommand(const std::vector<std::wstring>& tokens, HookCommand& command);

// Answered instead of a text that does not fit the caller's buffer.
inline constexpr std::wstring_view kHookTooLargeAnswer =
    L"{\"ok\":false,\"errorCode\":\"too_large\",\"message\":\"结果过长，超出输出缓冲区\"}";
// The shortest valid failure, for buffers too small even for the answer above.
inline constexpr std::wstring_view kHookBareFailure = L"{\"ok\":false}";

// Copies answer into out (capacity units, terminator included) and returns the exit code to report: the
// given one when the answer fits, 2 when a failure had to stand in for it. With no buffer (null or
// capacity 0 or less) nothing is written and the given code is returned. A buffer too small for any valid
// answer receives an empty text.
int CopyHookAnswer(std::wstring_view answer, int exitCode, wchar_t* out, int capacity);

}  // namespace dj
