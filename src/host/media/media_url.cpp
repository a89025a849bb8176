#include "host/media/media_url.h"

#include "platform/ascii_case.h"

namespace dj::media {

namespace {

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return AsciiEqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::optional<MediaUrlParts> SplitMediaUrl(std::string_view uri, std::string_view prefix) {
    if (uri.size() <= prefix.size() || !StartsWithIgnoringAsciiCase(uri, prefix)) return std::nullopt;
    const std::string_view rest = uri.substr(prefix.size());
    MediaUrlParts parts;
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return parts;
    parts.hasKey = true;
    parts.key = std::string(rest.substr(0, slash));
    parts.relative = PercentDecode(rest.substr(slash + 1));
    for (char& c : parts.relative)
        if (c == '/') c = '\\';
    return parts;
}

bool IsRefusedRelativePath(std::string_view relative) {
    if (relative.empty()) return true;
    if (relative.find(':') != std::string_view::npos) return true;
    if (relative.find('\0') != std::string_view::npos) return true;
    size_t start = 0;
    for (;;) {
        const size_t end = relative.find('\\', start);
        const std::string_view segment =
            relative.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (segment == "..") return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

}  // namespace dj::media
