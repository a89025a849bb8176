#pragma once
// The web-resource filter's pattern: '*' matches any run of characters (also none), '?' exactly one.
// Letters compare without regard to ASCII case, as scheme and host names do.
#include <string_view>

namespace dj::webview {

bool WildcardMatch(std::string_view pattern, std::string_view text);

}  // namespace dj::webview
