/*
 * Reads command tokens into a name with key and value options, and copies an answer into a fixed
 * buffer whole or replaced by a shorter failure. Both functions work only on their arguments and
 * keep no state between calls.
 */
#include "host/native_hook/native_hook_text.h"

#include <algorithm>

namespace dj {

namespace {
bool IsOptionToken(const std::wstring& token) {
    return token.size() >= 3 && token[0] == L'-' && token[1] == L'-';
}

// Strictly less, to leave a unit for the terminator: the 12 units of kHookBareFailure need a
// capacity of 13. The cast relies on the caller having ruled out a negative capacity.
bool Fits(std::wstring_view text, int capacity) {
    return text.size() < static_cast<size_t>(capacity);
}
}  // namespace

bool ReadHookCommand(const std::vector<std::wstring>& tokens, HookCommand& command) {
    command = {};
    if (tokens.size() < 2) return false;
    command.name = tokens[1];
    for (size_t i = 2; i < tokens.size(); ++i) {
        const std::wstring& token = tokens[i];
        if (!IsOptionToken(token)) continue;
        HookOption option;
        // The first '=' splits, so "--body=a=b" gives the value "a=b". Searching from 2 lets
        // "--=x" produce an empty key, which is dropped below.
        const size_t equals = token.find(L'=', 2);
        if (equals != std::wstring::npos) {
            option.key = token.substr(2, equals - 2);
            option.value = token.substr(equals + 1);
        } else {
            option.key = token.substr(2);
            // The value is whatever follows, even another option: the page always writes a value.
            if (i + 1 < tokens.size()) option.value = tokens[++i];
        }
        if (option.key.empty()) continue;
        command.options.push_back(std::move(option));
    }
    return true;
}

int CopyHookAnswer(std::wstring_view answer, int exitCode, wchar_t* out, int capacity) {
    if (out == nullptr || capacity <= 0) return exitCode;
    std::wstring_view text = answer;
    if (!Fits(answer, capacity)) {
        exitCode = 2;
        text = Fits(kHookTooLargeAnswer, capacity) ? kHookTooLargeAnswer
               : Fits(kHookBareFailure, capacity)  ? kHookBareFailure
                                                   : std::wstring_view{};
    }
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = L'\0';
    return exitCode;
}

}  // namespace dj
