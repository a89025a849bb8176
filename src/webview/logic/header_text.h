#pragma once
// Response headers as the host writes them ("Name: value" lines separated by CRLF) and back.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dj::webview {

using HeaderPair = std::pair<std::string, std::string>;

// Lines without a colon or with an empty name are skipped; blanks around the value are removed.
std::vector<HeaderPair> ParseHeaderLines(std::string_view text);
std::string JoinHeaderLines(const std::vector<HeaderPair>& headers);
// The first header of that name, compared without regard to ASCII case; null when absent.
const std::string* FindHeader(const std::vector<HeaderPair>& headers, std::string_view name);

}  // namespace dj::webview
