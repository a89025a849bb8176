#include "host/media/media_url.h"

namespace dj::media {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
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

std::string PercentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
            HexDigit(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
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
