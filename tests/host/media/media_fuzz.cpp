// Media URLs and Range headers come from the page: splitting, decoding and the answer arithmetic must hold
// for any bytes, an accepted path never leaves its folder, and a partial answer stays inside the file and
// inside the range cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/media/media_answer.h"
#include "host/media/media_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dj::media;
    // The first eight bytes, when there are, give a file size; the rest is both a URL path and a header.
    std::uint64_t fileSize = 0;
    if (size >= 8) {
        std::memcpy(&fileSize, data, 8);
        data += 8;
        size -= 8;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string uri = "https://media.local/" + std::string(text);
    if (const auto parts = SplitMediaUrl(uri, "https://media.local/")) {
        if (parts->relative.find('/') != std::string::npos) std::abort();
        if (!IsRefusedRelativePath(parts->relative)) {
            const std::string& path = parts->relative;
            if (path.empty() || path.find(':') != std::string::npos || path.find('\0') != std::string::npos)
                std::abort();
            if (("\\" + path + "\\").find("\\..\\") != std::string::npos) std::abort();
        }
        (void)MediaContentType(parts->relative);
    }

    const auto range = ParseRangeHeader(text, fileSize);
    const MediaAnswer answer = FileAnswer(fileSize, MediaContentType(text), range);
    if (answer.headers.find("Access-Control-Allow-Origin: *\r\n") == std::string::npos) std::abort();
    if (answer.status == 206) {
        if (!range || answer.count == 0 || answer.count > kMaxRangeBytes) std::abort();
        if (answer.offset != range->first || answer.offset >= fileSize) std::abort();
        if (answer.count - 1 > fileSize - 1 - answer.offset) std::abort();
    } else if (answer.status == 416) {
        if (!range || range->first < fileSize) std::abort();
    } else if (answer.status == 200) {
        if (range || answer.count != fileSize) std::abort();
    } else {
        std::abort();
    }
    return 0;
}
