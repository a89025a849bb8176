#include "webview/logic/header_text.h"

#include "platform/ascii_case.h"

namespace dj::webview {

namespace {
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
}  // namespace

std::vector<HeaderPair> ParseHeaderLines(std::string_view text) {
    std::vector<HeaderPair> headers;
    while (!text.empty()) {
        size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = Trim(line.substr(0, colon));
        if (name.empty()) continue;
        headers.emplace_back(std::string(name), std::string(Trim(line.substr(colon + 1))));
    }
    return headers;
}

std::string JoinHeaderLines(const std::vector<HeaderPair>& headers) {
    std::string text;
    for (const auto& [name, value] : headers) {
        text += name;
        text += ": ";
        text += value;
        text += "\r\n";
    }
    return text;
}

const std::string* FindHeader(const std::vector<HeaderPair>& headers, std::string_view name) {
    for (const auto& header : headers)
        if (AsciiEqualsIgnoreCase(header.first, name)) return &header.second;
    return nullptr;
}

}  // namespace dj::webview
