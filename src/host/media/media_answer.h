#pragma once
// What a media request is answered with, once the file's size is known: status, reason, the exact header
// text, and which bytes of the file form the body. Pure arithmetic; the Windows part reads the bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dj::media {

// A range answer carries at most this much; a media element asks again for the rest.
constexpr std::uint64_t kMaxRangeBytes = 4194304;
// A whole file above this size is not read into memory: its body is a stream over the file.
constexpr std::uint64_t kMaxInMemoryWholeFile = 8388608;

// By the text from the last '.' of the whole path to its end, ASCII letters A to Z lower-cased;
// "application/octet-stream" when unknown or when there is no '.'.
std::string_view MediaContentType(std::string_view path);

struct RequestedRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // as asked for: may lie before first or beyond the end
};

// The first range of a Range header value. It counts only when the value begins with "bytes=" (ASCII case
// ignored) and the text after it has a '-' with at least one character before it; both numbers are read
// as unsigned decimals the way wcstoull reads them (blanks and a sign first, no digits reads as 0, too
// large reads as the largest value). An empty last number means the end of the file. A suffix range
// ("-500") counts as no range.
std::optional<RequestedRange> ParseRangeHeader(std::string_view value, std::uint64_t fileSize);

// wcstoull(text, base 10) on the ASCII text: exposed for the tests.
std::uint64_t ReadUnsignedDecimal(std::string_view text);

enum class BodyKind {
    None,        // no body (416, 500)
    Text,        // the fixed text in `text` (404)
    FilePart,    // bytes [offset, offset + count) read into memory
    FileStream,  // the whole file, streamed from disk
};

struct MediaAnswer {
    int status = 0;
    std::string_view reason;
    std::string headers;  // "Name: value\r\n" lines, exactly as sent
    BodyKind body = BodyKind::None;
    std::string_view text;  // BodyKind::Text
    std::uint64_t offset = 0;
    std::uint64_t count = 0;
};

MediaAnswer NotFoundAnswer();    // 404 "not found": no folder, refused path, missing file, a directory
MediaAnswer ReadFailedAnswer();  // 500: the file could not be read
// 200, 206 or 416 for a file of that size, content type and (optional) requested range.
MediaAnswer FileAnswer(std::uint64_t fileSize, std::string_view contentType,
                       const std::optional<RequestedRange>& range);

}  // namespace dj::media
