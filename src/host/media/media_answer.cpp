#include "host/media/media_answer.h"

#include "platform/ascii_case.h"

#include <algorithm>
#include <limits>

namespace dj::media {

namespace {

struct TypeEntry {
    std::string_view extension;
    std::string_view type;
};
constexpr TypeEntry kTypes[] = {
    {".png", "image/png"},       {".jpg", "image/jpeg"},     {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},       {".bmp", "image/bmp"},      {".webp", "image/webp"},
    {".tif", "image/tiff"},      {".tiff", "image/tiff"},    {".ico", "image/x-icon"},
    {".svg", "image/svg+xml"},   {".mp4", "video/mp4"},      {".m4v", "video/mp4"},
    {".mov", "video/quicktime"}, {".webm", "video/webm"},    {".mkv", "video/x-matroska"},
    {".avi", "video/x-msvideo"}, {".wmv", "video/x-ms-wmv"}, {".flv", "video/x-flv"},
    {".ts", "video/mp2t"},       {".mp3", "audio/mpeg"},     {".wav", "audio/wav"},
    {".flac", "audio/flac"},     {".aac", "audio/aac"},      {".m4a", "audio/aac"},
    {".ogg", "audio/ogg"},       {".wma", "audio/x-ms-wma"},
};
constexpr std::string_view kDefaultType = "application/octet-stream";

// Every answer allows any origin: the page's own origin differs from the media host's.
constexpr std::string_view kAllowAnyOrigin = "Access-Control-Allow-Origin: *\r\n";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string_view MediaContentType(std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return kDefaultType;
    const std::string_view extension = path.substr(dot);
    for (const TypeEntry& entry : kTypes)
        if (AsciiEqualsIgnoreCase(extension, entry.extension)) return entry.type;
    return kDefaultType;
}

std::uint64_t ReadUnsignedDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::uint64_t value = 0;
    bool overflow = false, digits = false;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        if (value > (kMax - digit) / 10) overflow = true;
        value = value * 10 + digit;
    }
    if (!digits) return 0;
    if (overflow) return kMax;
    return negative ? (0 - value) : value;
}

std::optional<RequestedRange> ParseRangeHeader(std::string_view value, std::uint64_t fileSize) {
    constexpr std::string_view kUnit = "bytes=";
    if (value.size() < kUnit.size() || !AsciiEqualsIgnoreCase(value.substr(0, kUnit.size()), kUnit))
        return std::nullopt;
    const std::string_view bounds = value.substr(kUnit.size());
    const size_t dash = bounds.find('-');
    if (dash == std::string_view::npos || dash == 0) return std::nullopt;
    RequestedRange range;
    range.first = ReadUnsignedDecimal(bounds.substr(0, dash));
    const std::string_view lastText = bounds.substr(dash + 1);
    range.last = lastText.empty() ? (fileSize == 0 ? 0 : fileSize - 1) : ReadUnsignedDecimal(lastText);
    return range;
}

MediaAnswer NotFoundAnswer() {
    MediaAnswer answer;
    answer.status = 404;
    answer.reason = "Not Found";
    answer.headers = "Content-Type: text/plain\r\nContent-Length: 9\r\n";
    answer.headers += kAllowAnyOrigin;
    answer.body = BodyKind::Text;
    answer.text = "not found";
    return answer;
}

MediaAnswer ReadFailedAnswer() {
    MediaAnswer answer;
    answer.status = 500;
    answer.reason = "Internal Server Error";
    answer.headers = "Content-Length: 0\r\n";
    answer.headers += kAllowAnyOrigin;
    return answer;
}

MediaAnswer FileAnswer(std::uint64_t fileSize, std::string_view contentType,
                       const std::optional<RequestedRange>& range) {
    const std::string size = std::to_string(fileSize);
    MediaAnswer answer;
    if (!range) {
        answer.status = 200;
        answer.reason = "OK";
        answer.body = fileSize > kMaxInMemoryWholeFile ? BodyKind::FileStream : BodyKind::FilePart;
        answer.offset = 0;
        answer.count = fileSize;
    } else if (range->first >= fileSize) {
        answer.status = 416;
        answer.reason = "Range Not Satisfiable";
        answer.headers = "Content-Range: bytes */" + size + "\r\nContent-Length: 0\r\n";
        answer.headers += kAllowAnyOrigin;
        return answer;
    } else {
        const std::uint64_t first = range->first;
        std::uint64_t last = std::min(std::max(range->last, first), fileSize - 1);
        if (last - first + 1 > kMaxRangeBytes) last = first + kMaxRangeBytes - 1;
        answer.status = 206;
        answer.reason = "Partial Content";
        answer.body = BodyKind::FilePart;
        answer.offset = first;
        answer.count = last - first + 1;
    }
    answer.headers = "Content-Type: ";
    answer.headers += contentType;
    answer.headers += "\r\nContent-Length: " + std::to_string(answer.count) + "\r\n";
    if (answer.status == 206)
        answer.headers += "Content-Range: bytes " + std::to_string(answer.offset) + "-" +
                          std::to_string(answer.offset + answer.count - 1) + "/" + size + "\r\n";
    answer.headers += "Accept-Ranges: bytes\r\n";
    answer.headers += kAllowAnyOrigin;
    answer.headers += "Cache-Control: no-cache\r\n";
    return answer;
}

}  // namespace dj::media
