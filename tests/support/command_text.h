#pragma once
// Texts of the process tests: an argument quoted for a command line, and a string field of an answer.
#include <regex>
#include <string>

namespace dj::test {

inline std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

// The first string value of a key in a JSON text (our answers never escape quotes in these).
inline std::string StringField(const std::string& json, const std::string& key) {
    std::smatch match;
    if (!std::regex_search(json, match, std::regex("\"" + key + "\":\"([^\"]*)\""))) return {};
    return match[1].str();
}

}  // namespace dj::test
