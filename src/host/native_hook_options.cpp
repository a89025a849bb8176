#include "host/native_hook_options.h"

namespace dj {

namespace {
bool IsOptionToken(const std::wstring& token) {
    return token.size() >= 3 && token[0] == L'-' && token[1] == L'-';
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

}  // namespace dj
