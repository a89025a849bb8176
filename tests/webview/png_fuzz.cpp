// The frames' PNG decoder reads what the browser sends: any bytes must be refused or decoded within the
// target (the sanitizers watch), and a picture it takes decodes the same way twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "webview/logic/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view png(reinterpret_cast<const char*>(data), size);
    const auto picture = dj::webview::PngDecoder::ReadSize(png);
    if (!picture ||
        static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height) > (1u << 22))
        return 0;
    const auto count = static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height);
    std::vector<std::uint32_t> first(count), second(count, 1);
    dj::webview::PngDecoder decoder;
    if (decoder.Decode(png, first.data(), static_cast<std::size_t>(picture->width))) {
        if (!decoder.Decode(png, second.data(), static_cast<std::size_t>(picture->width)) || first != second)
            std::abort();
    }
    return 0;
}
