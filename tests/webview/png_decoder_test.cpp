// The layer's own PNG decoder: every filter, stored and fixed-code deflate blocks, image data split over
// chunks, both pixel layouts; and damaged or unsupported pictures refused without reading or writing out of
// bounds (the native build runs this under the sanitizers). Pictures from a real zlib (dynamic codes) are
// compared with the platform's decoder in frame_decoder_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "webview/logic/inflate.h"
#include "webview/logic/png_decoder.h"

namespace dj::webview {
namespace {

// ---- A small PNG writer for the tests ----------------------------------------------------------------

void Put32(std::string& out, std::uint32_t v) {
    // PNG stores its numbers with the most significant byte first: 300 becomes 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length counts the body alone, so each chunk takes 12 bytes more than its body. The cuts in
// the tests rely on this: an empty IEND is exactly the last 12 bytes of a picture.
void Chunk(std::string& out, const char* type, const std::string& body) {
    Put32(out, static_cast<std::uint32_t>(body.size()));
    out.append(type, 4);
    out += body;
    Put32(out, 0);  // the decoder does not check CRCs
}

// Packs bits into bytes as deflate orders them, filling each byte from its lowest bit. Between
// calls count is 0 to 7 and bits holds those pending bits; they are missing from bytes until the
// byte fills up or Flush pads it.
struct BitWriter {
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    // Put(1, 1) followed by Put(1, 2) leaves the bits 1, 1, 0 from the lowest up, so bits is 3 and
    // count is 3.
    void Put(std::uint32_t value, int n) {  // least significant bit first
        for (int i = 0; i < n; ++i) {
            bits |= ((value >> i) & 1u) << count;
            if (++count == 8) {
                bytes.push_back(static_cast<char>(bits));
                bits = 0;
                count = 0;
            }
        }
    }
    void PutCode(std::uint32_t code, int n) {  // Huffman codes go most significant bit first
        for (int i = n - 1; i >= 0; --i) Put((code >> i) & 1u, 1);
    }
    // Pads with zero bits up to the next whole byte and does nothing when already there. It must
    // run before anything is appended to bytes directly, or the pending bits would land behind
    // that data.
    void Flush() {
        if (count > 0) Put(0, 8 - count);
    }
};

// Deflate's fixed code for literals and lengths, symbols 0 to 287. The four ranges have codes of
// 8, 9, 7 and 8 bits: 143 is 0xBF in 8 bits, 144 is 0x190 in 9, and 256, the end of a block, is
// seven zero bits.
void FixedLiteral(BitWriter& w, int symbol) {
    if (symbol < 144)
        w.PutCode(static_cast<std::uint32_t>(0x30 + symbol), 8);
    else if (symbol < 256)
        w.PutCode(static_cast<std::uint32_t>(0x190 + symbol - 144), 9);
    else if (symbol < 280)
        w.PutCode(static_cast<std::uint32_t>(symbol - 256), 7);
    else
        w.PutCode(static_cast<std::uint32_t>(0xC0 + symbol - 280), 8);
}

// The shortest length of each length symbol from 257 on. The table below gives, at the same index,
// how many extra bits select a length above it; 258 has a symbol of its own without extra bits.
const int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The same pairing for distances: the base of each distance code, with its number of extra bits in
// the next table.
const int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs a length of 3 to 258 and a distance of 1 to 32768; anything smaller would run the searches
// off the front of the tables. Length 20 finds base 19 at index 12, so it is symbol 269 and the
// value 1 in two extra bits. Distance 100 finds base 97 at index 13, so it is code 13 and the
// value 3 in five extra bits.
void FixedMatch(BitWriter& w, int length, int distance) {
    int l = 28;
    while (kLengthBase[l] > length) --l;
    FixedLiteral(w, 257 + l);
    w.Put(static_cast<std::uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
    int d = 29;
    while (kDistanceBase[d] > distance) --d;
    // The fixed distance codes are plain 5-bit numbers, but they are still Huffman codes and go
    // out highest bit first, while the extra bits after them go lowest bit first.
    w.PutCode(static_cast<std::uint32_t>(d), 5);
    w.Put(static_cast<std::uint32_t>(distance - kDistanceBase[d]), kDistanceExtra[d]);
}

enum class Coding { Stored, Fixed };

// Deflate in blocks of blockBytes input bytes; the fixed-code blocks find matches at the few distances
// that pictures repeat at (1, a pixel, a row), greedily.
std::string Deflate(const std::string& data, Coding coding, size_t blockBytes, size_t rowBytes) {
    BitWriter w;
    // The start == 0 part gives empty data one block too, as a stream needs a final one.
    // blockBytes must be above 0, or start would not advance.
    for (size_t start = 0; start < data.size() || start == 0; start += blockBytes) {
        const size_t end = std::min(data.size(), start + blockBytes);
        const bool last = end == data.size();
        // Each block opens with one bit that marks the last block, then two bits for its type: 0
        // for stored, 1 for fixed codes.
        w.Put(last ? 1 : 0, 1);
        if (coding == Coding::Stored) {
            w.Put(0, 2);
            // A stored block's length begins on a byte boundary. The two 16-bit fields keep the
            // writer aligned, which is why the data can then be appended straight to bytes.
            w.Flush();
            const auto n = static_cast<std::uint32_t>(end - start);
            w.Put(n, 16);
            // The length is repeated with its bits inverted: 333 is 0x014D, followed by 0xFEB2.
            // With 16 bits for it, a stored block can hold at most 65535 bytes.
            w.Put(~n & 0xFFFF, 16);
            w.bytes.append(data, start, end - start);
        } else {
            w.Put(1, 2);
            for (size_t i = start; i < end;) {
                int bestLength = 0, bestDistance = 0;
                for (size_t distance : {size_t{1}, size_t{3}, size_t{4}, rowBytes, rowBytes + 1}) {
                    // i counts from the start of the data, not of the block, so a match may reach
                    // back into earlier blocks but not before the first byte. 32768 is the
                    // farthest that deflate allows.
                    if (distance == 0 || distance > i || distance > 32768) continue;
                    int length = 0;
                    // A match may be longer than its distance, because it can copy bytes that it
                    // has just produced: five equal bytes become one literal and a match of length
                    // 4 at distance 1. Stopping at end keeps a match inside its block.
                    while (length < 258 && i + static_cast<size_t>(length) < end &&
                           data[i + static_cast<size_t>(length)] ==
                               data[i + static_cast<size_t>(length) - distance])
                        ++length;
                    if (length > bestLength) {
                        bestLength = length;
                        bestDistance = static_cast<int>(distance);
                    }
                }
                // Three bytes is the shortest match that deflate can express; anything shorter
                // goes out as literals.
                if (bestLength >= 3) {
                    FixedMatch(w, bestLength, bestDistance);
                    i += static_cast<size_t>(bestLength);
                } else {
                    FixedLiteral(w, static_cast<unsigned char>(data[i++]));
                }
            }
            // Symbol 256 ends a fixed-code block; a stored block needs no such mark because its
            // length is given.
            FixedLiteral(w, 256);
        }
        if (last) break;
    }
    w.Flush();
    return w.bytes;
}

// PNG's Paeth predictor: whichever of left, above and upper left is nearest to a + b - c. With 10,
// 20 and 12 the estimate is 18, the gaps are 8, 2 and 6, and the result is 20. Ties go to a, then
// b; encoder and decoder must agree on that order.
int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The pixel at x, y (0xAARRGGBB): flat areas that give long matches, and noise that gives literals.
std::uint32_t PixelAt(int x, int y, bool alpha) {
    std::uint32_t v;
    // Blocks of 7 x 5 pixels; one in three is flat, in a colour that changes slightly from one
    // band of five rows to the next.
    if ((x / 7 + y / 5) % 3 == 0) {
        v = 0x102030u + static_cast<std::uint32_t>(y / 5);
    } else {
        std::uint32_t h =
            static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
        h ^= h >> 13;
        v = h * 0x9E3779B1u;
    }
    // Without alpha the value is opaque, as the decoder must deliver for RGB. With alpha it steps
    // by 37 per pixel and wraps at 256: x = 7, y = 0 gives 259, so 3.
    const std::uint32_t a = alpha ? (static_cast<std::uint32_t>(x * 37 + y) & 0xFF) : 0xFF;
    return a << 24 | (v & 0xFFFFFF);
}

struct Picture {
    int width = 5;
    int height = 4;
    bool alpha = false;
    // The filter of row y is filters[y % size].
    std::vector<int> filters = {0};
    Coding coding = Coding::Fixed;
    // More than the data of the largest picture in these tests, so a picture that leaves this
    // alone gets a single block.
    size_t blockBytes = 1 << 20;
    size_t idatBytes = 1 << 20;  // the image data is cut into chunks of this size
};

// Works in two passes, first all the raw pixels and then the filters, because a filter predicts
// from unfiltered neighbours. Each row comes out as its filter byte followed by width * bpp bytes,
// so callers that need the row length add one.
std::string Scanlines(const Picture& p) {
    const int bpp = p.alpha ? 4 : 3;
    const size_t rowBytes = static_cast<size_t>(p.width * bpp);
    std::vector<unsigned char> raw(rowBytes * static_cast<size_t>(p.height));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t v = PixelAt(x, y, p.alpha);
            unsigned char* px = raw.data() + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x * bpp);
            px[0] = static_cast<unsigned char>(v >> 16);
            px[1] = static_cast<unsigned char>(v >> 8);
            px[2] = static_cast<unsigned char>(v);
            if (p.alpha) px[3] = static_cast<unsigned char>(v >> 24);
        }
    std::string out;
    for (int y = 0; y < p.height; ++y) {
        const int filter = p.filters[static_cast<size_t>(y) % p.filters.size()];
        out.push_back(static_cast<char>(filter));
        const unsigned char* row = raw.data() + static_cast<size_t>(y) * rowBytes;
        // Neighbours outside the picture count as zero: the row above the first, and whatever lies
        // left of a row's first pixel.
        const unsigned char* up = y > 0 ? row - rowBytes : nullptr;
        for (size_t i = 0; i < rowBytes; ++i) {
            // The left neighbour is the same channel of the previous pixel, so it is bpp bytes
            // back rather than one.
            const int a = i >= static_cast<size_t>(bpp) ? row[i - static_cast<size_t>(bpp)] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= static_cast<size_t>(bpp) ? up[i - static_cast<size_t>(bpp)] : 0;
            // The average is taken on ints, so a + b does not wrap at 256 before it is halved. An
            // unknown filter number predicts 0 and leaves the bytes as they are.
            const int predictor = filter == 1   ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                  : filter == 4 ? Paeth(a, b, c)
                                                : 0;
            // Differences wrap at 256: 5 predicted as 10 is stored as 251, and adding 10 back
            // gives 261, which is 5 again in a byte.
            out.push_back(static_cast<char>((row[i] - predictor) & 0xFF));
        }
    }
    return out;
}

// Two header bytes before the deflate data and four checksum bytes after it. The header passes
// zlib's check, as 0x7801 is a multiple of 31. Tests that damage or cut the stream count on these
// sizes.
std::string Zlib(const std::string& deflated) {
    return std::string("\x78\x01", 2) + deflated + std::string(4, '\0');  // the Adler-32 is not checked
}

// Signature and IHDR chunk, 8 + 25 = 33 bytes in all, which is why the tests can put another
// header before good.substr(33). The values are written unchecked, so that unsupported ones can be
// made.
std::string Header(int width, int height, int depth, int colour, int interlace = 0) {
    std::string ihdr;
    Put32(ihdr, static_cast<std::uint32_t>(width));
    Put32(ihdr, static_cast<std::uint32_t>(height));
    ihdr += {static_cast<char>(depth), static_cast<char>(colour), 0, 0, static_cast<char>(interlace)};
    std::string png = "\x89PNG\r\n\x1a\n";
    Chunk(png, "IHDR", ihdr);
    return png;
}

// Takes the zlib stream ready made, so a test can wrap a damaged one in a picture that is
// otherwise whole.
std::string Png(const Picture& p, const std::string& zlib) {
    std::string png = Header(p.width, p.height, 8, p.alpha ? 6 : 2);
    Chunk(png, "tEXt", "Software\0tests");  // ancillary chunks are passed over
    // A 20-byte stream with idatBytes of 7 becomes chunks of 7, 7 and 6 bytes. An empty stream
    // gives no IDAT chunk at all.
    for (size_t at = 0; at < zlib.size(); at += p.idatBytes) Chunk(png, "IDAT", zlib.substr(at, p.idatBytes));
    Chunk(png, "IEND", "");
    return png;
}

std::string Png(const Picture& p) {
    // The extra byte is the row's filter byte: with it, a match at this distance points to the
    // same byte of the row above.
    const size_t rowBytes = static_cast<size_t>(p.width * (p.alpha ? 4 : 3)) + 1;
    return Png(p, Zlib(Deflate(Scanlines(p), p.coding, p.blockBytes, rowBytes)));
}

// ---- Cases ---------------------------------------------------------------------------------------------

TEST(WebViewPngDecoder, DecodesEveryFilterCodingAndLayout) {
    struct Case {
        const char* name;
        Picture picture;
    };
    // Each case starts from Picture's defaults and its lambda sets just the fields that differ.
    auto with = [](auto change) {
        Picture p;
        change(p);
        return p;
    };
    const Case cases[] = {
        {"one pixel", with([](Picture& p) { p.width = p.height = 1; })},
        {"no filter, fixed codes", with([](Picture& p) { p.width = 40, p.height = 30; })},
        {"sub", with([](Picture& p) { p.width = 40, p.height = 30, p.filters = {1}; })},
        {"up", with([](Picture& p) { p.width = 40, p.height = 30, p.filters = {2}; })},
        {"average", with([](Picture& p) { p.width = 40, p.height = 30, p.filters = {3}; })},
        {"paeth", with([](Picture& p) { p.width = 40, p.height = 30, p.filters = {4}; })},
        {"every filter by turns, RGBA", with([](Picture& p) {
             p.width = 33, p.height = 21, p.alpha = true, p.filters = {0, 1, 2, 3, 4};
         })},
        {"stored blocks of odd sizes", with([](Picture& p) {
             // A row is 151 bytes and the data 3020, so the blocks end inside rows: nine full ones
             // and a last one of 23 bytes.
             p.width = 50, p.height = 20, p.filters = {4, 2, 1}, p.coding = Coding::Stored,
             p.blockBytes = 333;
         })},
        {"fixed-code blocks cut mid-row", with([](Picture& p) {
             // 48 rows of 257 bytes make 12336, so there are twelve full blocks and one of 336,
             // and matches reach back across their borders.
             p.width = 64, p.height = 48, p.alpha = true, p.filters = {2, 3}, p.blockBytes = 1000;
         })},
        {"image data over many chunks", with([](Picture& p) {
             // With such short chunks the borders fall inside codes and extra bits, so the decoder
             // must carry its bit position from one chunk to the next.
             p.width = 30, p.height = 30, p.filters = {1, 4}, p.idatBytes = 7;
         })},
        {"one-byte chunks, stored", with([](Picture& p) {
             // Here even the two zlib header bytes and the length fields of the stored block are
             // split over chunks.
             p.width = 9, p.height = 7, p.alpha = true, p.coding = Coding::Stored, p.idatBytes = 1;
         })},
        {"a frame-sized flat page", with([](Picture& p) { p.width = 880, p.height = 64, p.filters = {2}; })},
    };
    PngDecoder decoder;  // one decoder for all: what it keeps between pictures must not leak into the next
    for (const Case& c : cases) {
        const Picture& p = c.picture;
        const std::string png = Png(p);
        const auto size = PngDecoder::ReadSize(png);
        ASSERT_TRUE(size) << c.name;
        EXPECT_EQ(size->width, p.width) << c.name;
        EXPECT_EQ(size->height, p.height) << c.name;
        // A wider target row than the picture's: the decoder keeps to its stride and leaves the rest.
        const size_t stride = static_cast<size_t>(p.width) + 3;
        // The whole target starts with a marker value. The loop below also checks the three
        // columns past each row, where the marker must still stand.
        std::vector<std::uint32_t> target(stride * static_cast<size_t>(p.height), 0xDEADBEEF);
        ASSERT_TRUE(decoder.Decode(png, target.data(), stride)) << c.name;
        int wrong = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width + 3; ++x) {
                const std::uint32_t got = target[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
                const std::uint32_t want = x < p.width ? PixelAt(x, y, p.alpha) : 0xDEADBEEF;
                if (got != want && ++wrong <= 3)
                    ADD_FAILURE() << c.name << " at " << x << "," << y << ": " << std::hex << got << " not "
                                  << want;
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(WebViewPngDecoder, RefusesWhatItDoesNotReadOrWhatIsDamaged) {
    Picture p;
    p.width = 12, p.height = 6, p.filters = {0, 1, 2, 3, 4};
    const std::string good = Png(p);
    const size_t rowBytes = static_cast<size_t>(p.width * 3) + 1;
    const std::string deflated = Deflate(Scanlines(p), Coding::Fixed, 1 << 20, rowBytes);
    std::string badFilter = Scanlines(p);
    // The filter byte of the third row, at 2 * 37 = 74. PNG defines the filters 0 to 4, so 5 is
    // the first unknown one.
    badFilter[rowBytes * 2] = 5;
    std::string stored = Zlib(Deflate(Scanlines(p), Coding::Stored, 1 << 20, rowBytes));
    // Index 5 is behind two zlib header bytes, one byte with the padded block header and two bytes
    // of length, so it is the first byte of the complement.
    stored[2 + 1 + 2] ^= 1;  // the stored length no longer matches its complement
    std::string farBack;     // a match that reaches before the start of the data
    {
        BitWriter w;
        w.Put(1, 1);
        w.Put(1, 2);
        FixedLiteral(w, 0);
        // One literal has been written so far, so a distance of 2 points one byte before the start
        // of the output.
        FixedMatch(w, 10, 2);
        FixedLiteral(w, 256);
        w.Flush();
        farBack = Zlib(w.bytes);
    }
    std::string withDictionary = Zlib(deflated);
    withDictionary[1] = 0x20;  // FDICT set, and the header check still holds (0x7820 % 31 == 0)
    std::string badHeader = Zlib(deflated);
    // The low four bits name the method, and 9 is not deflate's 8. The header check fails as well:
    // 0x7901 leaves a remainder of 8 when divided by 31.
    badHeader[0] = 0x79;

    // Most cases differ from the good picture in one respect. Those with a new header keep
    // everything after the first 33 bytes, and the one without an end chunk loses the last 12.
    const struct {
        const char* name;
        std::string png;
    } cases[] = {
        {"empty", ""},
        {"not a PNG", "GIF89a and then some more bytes to be long enough for a header"},
        {"signature only", good.substr(0, 8)},
        {"cut in the header", good.substr(0, 20)},
        {"cut in the image data", good.substr(0, good.size() / 2)},
        {"no end chunk", good.substr(0, good.size() - 12)},
        {"16 bits a channel", Header(4, 4, 16, 2) + good.substr(33)},
        {"palette", Header(4, 4, 8, 3) + good.substr(33)},
        {"grey", Header(4, 4, 8, 0) + good.substr(33)},
        {"interlaced", Header(p.width, p.height, 8, 2, 1) + good.substr(33)},
        {"zero width", Header(0, 4, 8, 2) + good.substr(33)},
        {"larger than any frame", Header(20000, 4, 8, 2) + good.substr(33)},
        {"fewer rows than the header says", Header(p.width, p.height + 1, 8, 2) + good.substr(33)},
        {"more rows than the header says", Header(p.width, p.height - 1, 8, 2) + good.substr(33)},
        {"an unknown filter", Png(p, Zlib(Deflate(badFilter, Coding::Fixed, 1 << 20, rowBytes)))},
        {"a damaged stored block", Png(p, stored)},
        {"a match before the start", Png(p, farBack)},
        {"a preset dictionary", Png(p, withDictionary)},
        {"not deflate", Png(p, badHeader)},
        {"no image data", Header(p.width, p.height, 8, 2) + std::string("\0\0\0\0IEND\0\0\0\0", 12)},
        {"an unknown critical chunk",
         [&] {
             std::string png = Header(p.width, p.height, 8, 2);
             // A capital first letter marks a chunk as critical, so a decoder that does not know
             // it must refuse the picture, unlike the tEXt chunk, which may be passed over.
             Chunk(png, "ABCD", "x");
             return png + good.substr(33);
         }()},
    };
    PngDecoder decoder;
    // Eight rows of 20000 pixels have room for every width and height that the headers here
    // declare, so a case wrongly accepted would fail its check rather than write past the buffer.
    std::vector<std::uint32_t> target(20000 * 8);
    for (const auto& c : cases) EXPECT_FALSE(decoder.Decode(c.png, target.data(), 20000)) << c.name;
    // Every cut of a good picture is refused, never read past; so is every cut of its image data in a
    // picture that is whole otherwise (the Adler-32 at the end is not read, so cuts start before it).
    for (size_t cut = 0; cut < good.size() - 12; ++cut)
        EXPECT_FALSE(decoder.Decode(good.substr(0, cut), target.data(), 20000)) << "cut at " << cut;
    // The data is 6 rows of 37 bytes, 222 in all, so blocks of 50 bytes make five, and the cuts
    // also fall on block headers and between blocks.
    for (const Coding coding : {Coding::Stored, Coding::Fixed}) {
        const std::string zlib = Zlib(Deflate(Scanlines(p), coding, 50, rowBytes));
        for (size_t cut = 0; cut < zlib.size() - 4; ++cut)
            EXPECT_FALSE(decoder.Decode(Png(p, zlib.substr(0, cut)), target.data(), 20000))
                << "image data cut at " << cut << (coding == Coding::Stored ? ", stored" : ", fixed");
        // The uncut stream must decode, which shows that the refusals came from the cuts, and that
        // the decoder still works after so many failures.
        EXPECT_TRUE(decoder.Decode(Png(p, zlib), target.data(), 20000));
    }
    EXPECT_TRUE(decoder.Decode(good, target.data(), 20000));
}

TEST(WebViewInflate, HandsOnExactlyTheLinesOfTheStream) {
    // Far longer than the window, with matches that reach back across its moves: every line must come
    // out whole and in order.
    std::string data;
    // The number and the ending both repeat after 960 entries, as 960 is divisible by 3. That
    // makes a period of 14290 bytes, within deflate's reach of 32768; Deflate gets it in place of
    // a row length.
    size_t period = 0;  // the text repeats after this many bytes: matches reach that far back
    for (int i = 0; i < 40000; ++i) {
        if (i == 960) period = data.size();
        data += "line " + std::to_string(i % 960) + (i % 3 ? " abcabc|" : " xyz|");
    }
    // 61 bytes match neither the entries of the text nor the blocks, so lines begin and end in the
    // middle of both. The data is then trimmed to whole lines, as a remainder would make the
    // stream too long for the count.
    const size_t lineBytes = 61;
    data.resize(data.size() / lineBytes * lineBytes);
    // What the handler has received: the text so far, and the index that it expects next.
    // lineBytes has no default and must be given; stopAt stays out of reach unless a test sets it.
    struct Seen {
        std::string text;
        size_t next = 0;
        size_t lineBytes;
        size_t stopAt = SIZE_MAX;
    };
    const LineHandler collect = [](void* context, const std::uint8_t* line, std::size_t index) {
        auto& seen = *static_cast<Seen*>(context);
        // The counter moves on before stopAt is looked at, so the refused call is counted too. A
        // line out of order stops the run in the same way.
        if (index != seen.next++ || index == seen.stopAt) return false;
        seen.text.append(reinterpret_cast<const char*>(line), seen.lineBytes);
        return true;
    };
    // Passed to all the calls below, so each run starts with whatever the one before left in the
    // buffer and must not depend on it.
    std::vector<std::uint8_t> window;
    for (const Coding coding : {Coding::Fixed, Coding::Stored}) {
        const std::string zlib =
            Zlib(Deflate(data, coding, 50000, period));  // stored blocks hold 64 KiB at most
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(zlib.data());
        const size_t lines = data.size() / lineBytes;
        Seen seen{{}, 0, lineBytes};
        ASSERT_TRUE(InflateZlibLines(bytes, zlib.size(), lineBytes, lines, collect, &seen, window));
        EXPECT_EQ(seen.next, lines);
        EXPECT_TRUE(seen.text == data) << "the lines differ from the data";
        // Every run needs a fresh Seen, since the handler expects indexes from 0. Here the stream
        // ends one line before the count asked for.
        Seen fewer{{}, 0, lineBytes};
        EXPECT_FALSE(InflateZlibLines(bytes, zlib.size(), lineBytes, lines + 1, collect, &fewer, window))
            << "a line short";
        // The reverse: the stream still has a line when the count is reached, and that is refused
        // as well.
        Seen more{{}, 0, lineBytes};
        EXPECT_FALSE(InflateZlibLines(bytes, zlib.size(), lineBytes, lines - 1, collect, &more, window))
            << "a line too many";
        Seen stopped{{}, 0, lineBytes, 5};
        EXPECT_FALSE(InflateZlibLines(bytes, zlib.size(), lineBytes, lines, collect, &stopped, window))
            << "the handler said stop";
        EXPECT_EQ(stopped.next, 6u);
    }
}

}  // namespace
}  // namespace dj::webview
