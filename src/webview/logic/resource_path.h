#pragma once
// URL and path rules for the files the layer serves itself (virtual host folders): which file a URL names,
// what may never be reached, which content type a file has and which bytes a Range header asks for.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dj::webview {

struct HttpUrl {
    std::string scheme;  // "http" or "https", lower case
    std::string host;    // lower case, without port
    std::string path;    // as written, from the first '/' up to '?' or '#'; may be empty
};

// Only http and https URLs with a host name.
std::optional<HttpUrl> SplitHttpUrl(std::string_view url);

// The file path below a folder that a URL path names: the leading '/' removed, percent escapes decoded
// (UTF-8 bytes), '\' read as a separator, segments joined with '/'. Refused (nullopt) when the result
// is empty, or contains ':' or a NUL, or has a ".." segment — a decoded "%2E%2E" or "%5C" included.
std::optional<std::string> SafeRelativePath(std::string_view urlPath);

// By the extension of the last segment, ASCII case ignored; application/octet-stream when unknown.
std::string_view ContentTypeForPath(std::string_view path);

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // inclusive
};
enum class RangeOutcome { Whole, Partial, Unsatisfiable };

// The first range of a "bytes=" header against a file of the given size; a suffix range ("-n") gives
// the last n bytes. A missing or malformed header means the whole file. A partial range is cut to at
// most maxCount bytes (the rest is asked for again by the reader, as media elements do).
RangeOutcome ResolveRange(const std::string* header, std::uint64_t size, std::uint64_t maxCount,
                          ByteRange* range);

}  // namespace dj::webview
