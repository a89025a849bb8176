#include "webview/logic/png_decoder.h"

#include <cstring>
#include <utility>

#include "webview/logic/inflate.h"

namespace dj::webview {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kMaxSide = 16384;

std::uint32_t BigEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

struct Header {
    PngSize size;
    int bytesPerPixel = 0;  // 3 for RGB, 4 for RGBA
};

// The header chunk, which must come first; only the kinds Chromium writes are taken.
std::optional<Header> ReadHeader(std::string_view png) {
    const auto* p = reinterpret_cast<const unsigned char*>(png.data());
    if (png.size() < 8 + 8 + 13 + 4 || std::memcmp(p, kSignature, 8) != 0) return std::nullopt;
    if (BigEndian32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) return std::nullopt;
    const unsigned char* ihdr = p + 16;
    const std::uint32_t width = BigEndian32(ihdr), height = BigEndian32(ihdr + 4);
    const int depth = ihdr[8], colour = ihdr[9];
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || depth != 8 ||
        (colour != 2 && colour != 6) || ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] != 0)
        return std::nullopt;
    return Header{{static_cast<int>(width), static_cast<int>(height)}, colour == 6 ? 4 : 3};
}

int Paeth(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = estimate > left ? estimate - left : left - estimate;
    const int toUp = estimate > up ? estimate - up : up - estimate;
    const int toUpLeft = estimate > upLeft ? estimate - upLeft : upLeft - estimate;
    if (toLeft <= toUp && toLeft <= toUpLeft) return left;
    return toUp <= toUpLeft ? up : upLeft;
}

// Undoes one row's filter: out from in, with up the row above, already undone (zeros above the first).
bool Unfilter(int filter, const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* up,
              std::size_t bytes, int pixel) {
    const auto bpp = static_cast<std::size_t>(pixel);
    switch (filter) {
        case 0:
            std::memcpy(out, in, bytes);
            return true;
        case 1:
            for (std::size_t i = 0; i < bpp; ++i) out[i] = in[i];
            for (std::size_t i = bpp; i < bytes; ++i)
                out[i] = static_cast<std::uint8_t>(in[i] + out[i - bpp]);
            return true;
        case 2: {
            // Chromium's filter: eight bytewise sums at a time (the high bits apart, so no carry crosses).
            std::size_t i = 0;
            for (; i + 8 <= bytes; i += 8) {
                std::uint64_t a, b;
                std::memcpy(&a, in + i, 8);
                std::memcpy(&b, up + i, 8);
                const std::uint64_t low = 0x7F7F7F7F7F7F7F7Full;
                const std::uint64_t sum = ((a & low) + (b & low)) ^ ((a ^ b) & ~low);
                std::memcpy(out + i, &sum, 8);
            }
            for (; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(in[i] + up[i]);
            return true;
        }
        case 3:
            for (std::size_t i = 0; i < bpp; ++i) out[i] = static_cast<std::uint8_t>(in[i] + (up[i] >> 1));
            for (std::size_t i = bpp; i < bytes; ++i)
                out[i] = static_cast<std::uint8_t>(in[i] + ((out[i - bpp] + up[i]) >> 1));
            return true;
        case 4:
            for (std::size_t i = 0; i < bpp; ++i) out[i] = static_cast<std::uint8_t>(in[i] + up[i]);
            for (std::size_t i = bpp; i < bytes; ++i)
                out[i] = static_cast<std::uint8_t>(in[i] + Paeth(out[i - bpp], up[i], up[i - bpp]));
            return true;
        default:
            return false;
    }
}

void ToBgra(const std::uint8_t* row, std::uint32_t* out, int width, int pixel) {
    if (pixel == 4) {
        for (int x = 0; x < width; ++x, row += 4)
            out[x] = static_cast<std::uint32_t>(row[3]) << 24 | static_cast<std::uint32_t>(row[0]) << 16 |
                     static_cast<std::uint32_t>(row[1]) << 8 | row[2];
    } else {
        for (int x = 0; x < width; ++x, row += 3)
            out[x] = 0xFF000000u | static_cast<std::uint32_t>(row[0]) << 16 |
                     static_cast<std::uint32_t>(row[1]) << 8 | row[2];
    }
}

}  // namespace

std::optional<PngSize> PngDecoder::ReadSize(std::string_view png) {
    if (const auto header = ReadHeader(png)) return header->size;
    return std::nullopt;
}

bool PngDecoder::Decode(std::string_view png, std::uint32_t* target, std::size_t stridePixels) {
    const auto header = ReadHeader(png);
    if (!header) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
    // The image data: one IDAT chunk is used where it lies, several are joined. The CRCs are not checked:
    // the pictures come over a local pipe, and the inflater refuses damaged data by its structure.
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    int chunks = 0;
    compressed_.clear();
    bool ended = false;
    for (std::size_t at = 8 + 12 + 13; !ended;) {  // after the header chunk
        if (png.size() - at < 12) return false;
        const std::uint32_t length = BigEndian32(bytes + at);
        const unsigned char* type = bytes + at + 4;
        if (length > png.size() - at - 12) return false;
        const unsigned char* body = bytes + at + 8;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (++chunks == 1) {
                data = body;
                dataSize = length;
            } else {
                if (chunks == 2) compressed_.assign(data, data + dataSize);
                compressed_.insert(compressed_.end(), body, body + length);
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        } else if (std::memcmp(type, "PLTE", 4) != 0 && !(type[0] & 0x20)) {
            return false;  // a critical chunk this decoder does not know
        }
        at += 12 + static_cast<std::size_t>(length);
    }
    if (chunks == 0) return false;
    if (chunks > 1) {
        data = compressed_.data();
        dataSize = compressed_.size();
    }

    const int width = header->size.width, height = header->size.height;
    struct Rows {
        std::uint32_t* target;
        std::size_t stride;
        int width;
        int pixel;
        std::size_t bytes;
        std::uint8_t* up;  // the row above, unfiltered
        std::uint8_t* row;
    } rows{target,
           stridePixels,
           width,
           header->bytesPerPixel,
           static_cast<std::size_t>(width) * static_cast<std::size_t>(header->bytesPerPixel),
           nullptr,
           nullptr};
    rows_.assign(2 * rows.bytes, 0);  // the row above the first is zeros
    rows.up = rows_.data();
    rows.row = rows_.data() + rows.bytes;
    const auto onLine = [](void* context, const std::uint8_t* line, std::size_t y) {
        auto& r = *static_cast<Rows*>(context);
        if (!Unfilter(line[0], line + 1, r.row, r.up, r.bytes, r.pixel)) return false;
        ToBgra(r.row, r.target + y * r.stride, r.width, r.pixel);
        std::swap(r.up, r.row);
        return true;
    };
    return InflateZlibLines(data, dataSize, rows.bytes + 1, static_cast<std::size_t>(height), onLine, &rows,
                            window_);
}

}  // namespace dj::webview
