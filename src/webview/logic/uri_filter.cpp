/*
 * Matches a text against a wildcard pattern with one cursor in each, remembering only the latest
 * '*' to return to.
 */
#include "webview/logic/uri_filter.h"

#include "platform/ascii_case.h"

namespace dj::webview {

bool WildcardMatch(std::string_view pattern, std::string_view text) {
    // Greedy matching with one backtrack point: linear in practice, never exponential.
    size_t p = 0, t = 0;
    size_t starPattern = std::string_view::npos, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || (pattern[p] != '*' && AsciiLower(pattern[p]) == AsciiLower(text[t])))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starText = t;
        } else if (starPattern != std::string_view::npos) {
            // The latest '*' takes one more character and matching resumes after it: for "*ab" and
            // "aab" the first try fails at the second 'a', and the retry from there succeeds.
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
