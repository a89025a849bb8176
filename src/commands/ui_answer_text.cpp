#include "commands/ui_answer_text.h"

#include <string_view>

#include "api/json_append.h"

namespace dj {

namespace {
bool IsTrimmedByte(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

// The members of a data object, without its braces; data that is not one object is kept whole.
std::string_view DataMembers(std::string_view data) {
    while (!data.empty() && IsTrimmedByte(data.front())) data.remove_prefix(1);
    while (!data.empty() && IsTrimmedByte(data.back())) data.remove_suffix(1);
    if (data.size() >= 2 && data.front() == '{' && data.back() == '}') data = data.substr(1, data.size() - 2);
    return data;
}
}  // namespace

std::string WriteUiAnswerUtf8(const CommandResult& result) {
    std::string answer;
    if (result.ok) {
        answer = "{\"ok\":true";
        const std::string_view members = DataMembers(result.data);
        if (!members.empty()) {
            answer += ',';
            answer += members;
        }
        answer += '}';
        return answer;
    }
    answer = "{\"ok\":false";
    if (!result.code.empty()) {
        answer += ",\"errorCode\":";
        AppendJsonString(answer, result.code);
    }
    if (!result.message.empty()) {
        answer += ",\"message\":";
        AppendJsonString(answer, result.message);
    }
    answer += '}';
    return answer;
}

}  // namespace dj
