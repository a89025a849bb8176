/*
 * Tests a whole text against a wildcard pattern, remembering only the latest '*' as the place to
 * resume from after a mismatch.
 */
#include "webview/logic/uri_filter.h"

namespace dj::webview {

namespace {
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view text) {
    // Greedy matching with one backtrack point: linear in practice, never exponential.
    size_t p = 0, t = 0;
    size_t starPattern = std::string_view::npos, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || (pattern[p] != '*' && Lower(pattern[p]) == Lower(text[t])))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starText = t;
        } else if (starPattern != std::string_view::npos) {
            // The star takes one more character and matching restarts just behind it. "*ab" on
            // "aab" fails at the second 'a', then starText becomes 1 and "ab" fits.
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace dj::webview
