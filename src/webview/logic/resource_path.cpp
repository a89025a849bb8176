/*
 * Turns the strings of a page's request into what is needed to serve a file: a host and path, a
 * relative file path, a content type and a byte range. The functions keep no state and do not call
 * one another; the path from SplitHttpUrl is still escaped, which is the form SafeRelativePath
 * expects. Bad input shows in the return value, as an empty optional, a fallback type or a
 * RangeOutcome. The file system is not touched here, so the caller brings the file's size and
 * finds out itself whether a file exists.
 */
#include "webview/logic/resource_path.h"

#include <algorithm>

#include "platform/ascii_case.h"
#include "platform/percent_decode.h"
#include "webview/logic/header_text.h"

namespace dj::webview {

namespace {

struct TypeEntry {
    std::string_view extension;
    std::string_view type;
};
// Extensions stand in lower case and without the dot, because ContentTypeForPath lowers the path's
// extension and then compares exactly.
constexpr TypeEntry kTypes[] = {
    {"html", "text/html"},        {"htm", "text/html"},       {"js", "text/javascript"},
    {"mjs", "text/javascript"},   {"css", "text/css"},        {"json", "application/json"},
    {"txt", "text/plain"},        {"xml", "text/xml"},        {"svg", "image/svg+xml"},
    {"png", "image/png"},         {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},         {"webp", "image/webp"},     {"bmp", "image/bmp"},
    {"ico", "image/x-icon"},      {"avif", "image/avif"},     {"woff", "font/woff"},
    {"woff2", "font/woff2"},      {"ttf", "font/ttf"},        {"otf", "font/otf"},
    {"wasm", "application/wasm"}, {"pdf", "application/pdf"}, {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},         {"ogg", "audio/ogg"},       {"oga", "audio/ogg"},
    {"flac", "audio/flac"},       {"m4a", "audio/mp4"},       {"aac", "audio/aac"},
    {"opus", "audio/ogg"},        {"mp4", "video/mp4"},       {"m4v", "video/mp4"},
    {"webm", "video/webm"},       {"ogv", "video/ogg"},       {"mov", "video/quicktime"},
    {"vtt", "text/vtt"},
};

// Takes digits only: a sign, a space or an empty text fails, and *value is written only on
// success. The limit of 19 digits rules out overflow without a check in the loop, since
// 9999999999999999999 is still below 2^64.
bool ParseDecimal(std::string_view text, std::uint64_t* value) {
    if (text.empty() || text.size() > 19) return false;
    std::uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    *value = n;
    return true;
}

}  // namespace

std::optional<HttpUrl> SplitHttpUrl(std::string_view url) {
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    HttpUrl result;
    result.scheme = AsciiLowered(url.substr(0, colon));
    if (result.scheme != "http" && result.scheme != "https") return std::nullopt;
    std::string_view rest = url.substr(colon + 3);
    // A query or fragment may follow the host directly, without a '/', and must not become part of
    // the name.
    const size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (authority.find('@') != std::string_view::npos) return std::nullopt;  // no user info
    const size_t port = authority.rfind(':');
    if (port != std::string_view::npos && authority.find(']') == std::string_view::npos)
        authority = authority.substr(0, port);
    if (authority.empty()) return std::nullopt;
    result.host = AsciiLowered(authority);
    const size_t pathEnd = rest.find_first_of("?#");
    result.path = std::string(rest.substr(0, pathEnd));
    return result;
}

std::optional<std::string> SafeRelativePath(std::string_view urlPath) {
    while (!urlPath.empty() && urlPath.front() == '/') urlPath.remove_prefix(1);
    // Decoding comes before the checks, so that escaped characters are judged in their final form:
    // "a%5C..%5Cb" becomes "a/../b" and is refused.
    std::string decoded = PercentDecode(urlPath);
    std::replace(decoded.begin(), decoded.end(), '\\', '/');
    // A colon could name a drive or an NTFS stream, and a NUL would cut the path short in a
    // function that takes C strings.
    if (decoded.empty() || decoded.find(':') != std::string::npos || decoded.find('\0') != std::string::npos)
        return std::nullopt;
    // Segment by segment: ".." anywhere refuses; empty segments ("a//b") and a leading '/' left by an
    // escaped separator are dropped so that the result never starts at a root.
    std::string joined;
    size_t start = 0;
    // start may equal the size once, for the empty segment after a trailing '/'; the next start is
    // size + 1 and ends the loop. "a//./b/" gives "a/b".
    while (start <= decoded.size()) {
        size_t end = decoded.find('/', start);
        if (end == std::string::npos) end = decoded.size();
        const std::string_view segment(decoded.data() + start, end - start);
        if (segment == "..") return std::nullopt;
        if (!segment.empty() && segment != ".") {
            if (!joined.empty()) joined += '/';
            joined += segment;
        }
        start = end + 1;
    }
    if (joined.empty()) return std::nullopt;
    return joined;
}

std::string_view ContentTypeForPath(std::string_view path) {
    // Cutting to the last segment first keeps a dot in a folder name from counting: "v1.2/readme"
    // has no extension.
    const size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string extension = AsciiLowered(name.substr(dot + 1));
        for (const TypeEntry& entry : kTypes)
            if (entry.extension == extension) return entry.type;
    }
    return "application/octet-stream";
}

// *range is written only for Partial; for the other outcomes the caller must not read it.
RangeOutcome ResolveRange(const std::string* header, std::uint64_t size, std::uint64_t maxCount,
                          ByteRange* range) {
    if (!header) return RangeOutcome::Whole;
    std::string_view value(*header);
    if (value.size() < 6 || !AsciiEqualsIgnoreCase(value.substr(0, 6), "bytes=")) return RangeOutcome::Whole;
    value.remove_prefix(6);
    value = value.substr(0, value.find(','));
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    const size_t dash = value.find('-');
    if (dash == std::string_view::npos) return RangeOutcome::Whole;
    const std::string_view firstText = value.substr(0, dash), lastText = value.substr(dash + 1);
    std::uint64_t first = 0, last = 0;
    if (firstText.empty()) {
        std::uint64_t suffix = 0;
        if (!ParseDecimal(lastText, &suffix)) return RangeOutcome::Whole;
        if (suffix == 0 || size == 0) return RangeOutcome::Unsatisfiable;
        // Of 1000 bytes, "-200" gives 800 to 999, and "-5000" gives the whole file, 0 to 999.
        first = suffix >= size ? 0 : size - suffix;
        last = size - 1;
    } else {
        if (!ParseDecimal(firstText, &first)) return RangeOutcome::Whole;
        if (lastText.empty()) {
            last = size == 0 ? 0 : size - 1;
        } else if (!ParseDecimal(lastText, &last) || last < first) {
            return RangeOutcome::Whole;
        }
        // With size 0 every first position ends here, so size - 1 below cannot wrap.
        if (first >= size) return RangeOutcome::Unsatisfiable;
        last = std::min(last, size - 1);
    }
    // A maxCount of 0 sets no limit. With 100 to 999 and a maxCount of 50, last becomes 149.
    if (maxCount > 0 && last - first + 1 > maxCount) last = first + maxCount - 1;
    range->first = first;
    range->last = last;
    return RangeOutcome::Partial;
}

}  // namespace dj::webview
