#include "webview/logic/inflate.h"

#include <algorithm>
#include <cstring>

namespace dj::webview {

namespace {

constexpr int kMaxBits = 15;
// Codes up to this length are found with one table look-up; longer ones (rare) bit by bit.
constexpr int kFastBits = 10;
constexpr std::size_t kSlack = 16;           // a word copy may write up to 7 bytes past a match
constexpr std::size_t kWindowBytes = 32768;  // how far back deflate may refer

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                             33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// Bits are taken from the least significant end; past the input's end come zeros, and how many bytes
// were made up is counted, so that a stream that needed them is refused.
struct BitReader {
    const std::uint8_t* next;
    const std::uint8_t* end;
    std::uint64_t bits = 0;
    int count = 0;
    std::size_t madeUp = 0;

    void Refill() {
        while (count <= 56) {
            if (next < end)
                bits |= static_cast<std::uint64_t>(*next++) << count;
            else
                ++madeUp;
            count += 8;
        }
    }
    // n <= 32, after a Refill that left at least n bits.
    std::uint32_t Take(int n) {
        const auto value = static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << n) - 1));
        bits >>= n;
        count -= n;
        return value;
    }
    bool Overran() const { return madeUp * 8 > static_cast<std::size_t>(count); }
};

// A canonical Huffman code: a table of the short codes, indexed by the next kFastBits bits (entry:
// symbol << 4 | length, 0 for a longer or missing code), and the counts and sorted symbols for the rest.
struct Huffman {
    std::uint16_t fast[1 << kFastBits] = {};
    std::uint16_t counts[kMaxBits + 1] = {};
    std::uint16_t symbols[288] = {};

    // False for an over-subscribed code; an incomplete one is allowed (deflate permits a lone distance
    // code), and its missing codes are refused when met.
    bool Build(const std::uint8_t* lengths, int n) {
        std::memset(counts, 0, sizeof counts);
        for (int s = 0; s < n; ++s) ++counts[lengths[s]];
        counts[0] = 0;
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left = (left << 1) - counts[len];
            if (left < 0) return false;
        }
        std::uint16_t offsets[kMaxBits + 2] = {};
        for (int len = 1; len <= kMaxBits; ++len)
            offsets[len + 1] = static_cast<std::uint16_t>(offsets[len] + counts[len]);
        for (int s = 0; s < n; ++s)
            if (lengths[s]) symbols[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
        std::memset(fast, 0, sizeof fast);
        unsigned code = 0;
        int index = 0;
        for (int len = 1; len <= kFastBits; ++len) {
            for (int i = 0; i < counts[len]; ++i, ++code, ++index) {
                // Deflate sends a code's bits from its most significant end: the table is indexed reversed.
                unsigned reversed = 0;
                for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1u) << (len - 1 - b);
                const auto entry = static_cast<std::uint16_t>(symbols[index] << 4 | len);
                for (unsigned slot = reversed; slot < (1u << kFastBits); slot += 1u << len)
                    fast[slot] = entry;
            }
            code <<= 1;
        }
        return true;
    }

    // The next symbol; -1 for a code that the table lacks. The reader holds at least kMaxBits bits.
    int Decode(BitReader& in) const {
        const std::uint16_t entry = fast[in.bits & ((1u << kFastBits) - 1)];
        if (entry) {
            in.Take(entry & 15);
            return entry >> 4;
        }
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= static_cast<int>((in.bits >> (len - 1)) & 1u);
            const int count = counts[len];
            if (code - first < count) {
                in.Take(len);
                return symbols[index + code - first];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }
};

// The output goes through a window that keeps what deflate may still refer back to (32 KiB) and the line
// being filled; complete lines are handed on as the window fills, so a whole picture never sits here.
struct Inflater {
    BitReader in;
    std::uint8_t* window;
    std::size_t capacity;  // the window's usable size; kSlack more bytes follow it
    std::size_t lineBytes;
    std::size_t lines;  // how many lines the stream holds
    LineHandler handler;
    void* context;
    std::size_t done = 0;     // bytes in the window
    std::size_t emitted = 0;  // where in the window the first line not yet handed on starts
    std::size_t total = 0;    // bytes inflated in all
    std::size_t linesDone = 0;
    Huffman literals, distances;

    // Hands on the complete lines, then moves what must stay to the window's start.
    bool Flush() {
        while (done - emitted >= lineBytes) {
            if (!handler(context, window + emitted, linesDone++)) return false;
            emitted += lineBytes;
        }
        const std::size_t keep = std::min(emitted, done > kWindowBytes ? done - kWindowBytes : 0);
        if (keep > 0) {
            std::memmove(window, window + keep, done - keep);
            done -= keep;
            emitted -= keep;
        }
        return true;
    }

    bool Stored() {
        in.Take(in.count & 7);
        // Whole bytes still in the bit buffer are the block's header, then its first bytes.
        std::uint8_t header[4];
        for (std::uint8_t& b : header) {
            if (in.count < 8) in.Refill();
            b = static_cast<std::uint8_t>(in.Take(8));
        }
        const unsigned length = header[0] | static_cast<unsigned>(header[1]) << 8;
        const unsigned complement = header[2] | static_cast<unsigned>(header[3]) << 8;
        if ((length ^ complement) != 0xFFFFu || length > Expected() - total) return false;
        std::size_t left = length;
        while (left > 0 && in.count >= 8) {
            if (done >= capacity && !Flush()) return false;
            window[done++] = static_cast<std::uint8_t>(in.Take(8));
            ++total;
            --left;
        }
        if (in.Overran() || static_cast<std::size_t>(in.end - in.next) < left) return false;
        while (left > 0) {
            if (done >= capacity && !Flush()) return false;
            const std::size_t piece = std::min(left, capacity - done);
            std::memcpy(window + done, in.next, piece);
            in.next += piece;
            done += piece;
            total += piece;
            left -= piece;
        }
        return true;
    }

    std::size_t Expected() const { return lineBytes * lines; }

    bool Codes() {
        const std::size_t expected = Expected();
        for (;;) {
            in.Refill();
            const int symbol = literals.Decode(in);
            if (symbol < 256) {
                if (symbol < 0 || total >= expected) return false;
                if (done >= capacity && !Flush()) return false;
                window[done++] = static_cast<std::uint8_t>(symbol);
                ++total;
                continue;
            }
            if (symbol == 256) return !in.Overran();
            const int lengthCode = symbol - 257;
            if (lengthCode >= 29) return false;
            // 15 code bits and 5 extra bits of the length, then 15 and 13 of the distance: 48 of the 57.
            const std::size_t length = kLengthBase[lengthCode] + in.Take(kLengthExtra[lengthCode]);
            const int distanceCode = distances.Decode(in);
            if (distanceCode < 0 || distanceCode >= 30) return false;
            const std::size_t distance = kDistanceBase[distanceCode] + in.Take(kDistanceExtra[distanceCode]);
            if (length > expected - total) return false;
            if (done + length > capacity && !Flush()) return false;
            // The window holds the last 32 KiB of the output, or all of it while there is less.
            if (distance > done) return false;
            std::uint8_t* to = window + done;
            const std::uint8_t* from = to - distance;
            if (distance >= 8) {
                // Each word read lies wholly before the one written; the last may run into the slack.
                for (std::size_t i = 0; i < length; i += 8) std::memcpy(to + i, from + i, 8);
            } else if (distance == 1) {
                std::memset(to, *from, length);
            } else {
                for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
            }
            done += length;
            total += length;
        }
    }

    bool Fixed() {
        // Made again for each such block (a few microseconds): a table kept for them would be 5 KiB of
        // the executable's data.
        std::uint8_t lengths[288 + 30];
        for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        for (int s = 0; s < 30; ++s) lengths[288 + s] = 5;
        literals.Build(lengths, 288);
        distances.Build(lengths + 288, 30);
        return Codes();
    }

    bool Dynamic() {
        in.Refill();
        const int literalCount = static_cast<int>(in.Take(5)) + 257;
        const int distanceCount = static_cast<int>(in.Take(5)) + 1;
        const int codeLengthCount = static_cast<int>(in.Take(4)) + 4;
        if (literalCount > 286 || distanceCount > 30) return false;
        std::uint8_t codeLengthLengths[19] = {};
        for (int i = 0; i < codeLengthCount; ++i) {
            in.Refill();
            codeLengthLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(in.Take(3));
        }
        Huffman codeLengths;
        if (!codeLengths.Build(codeLengthLengths, 19)) return false;
        std::uint8_t lengths[286 + 30] = {};
        const int count = literalCount + distanceCount;
        for (int i = 0; i < count;) {
            in.Refill();
            const int symbol = codeLengths.Decode(in);
            if (symbol < 0) return false;
            if (symbol < 16) {
                lengths[i++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t value = 0;
            int repeat;
            if (symbol == 16) {
                if (i == 0) return false;
                value = lengths[i - 1];
                repeat = 3 + static_cast<int>(in.Take(2));
            } else if (symbol == 17) {
                repeat = 3 + static_cast<int>(in.Take(3));
            } else {
                repeat = 11 + static_cast<int>(in.Take(7));
            }
            if (i + repeat > count) return false;
            while (repeat-- > 0) lengths[i++] = value;
        }
        if (lengths[256] == 0 || in.Overran()) return false;  // a block without its end code
        return literals.Build(lengths, literalCount) &&
               distances.Build(lengths + literalCount, distanceCount) && Codes();
    }

    bool Run() {
        for (;;) {
            in.Refill();
            const bool last = in.Take(1) != 0;
            const unsigned type = in.Take(2);
            bool ok = false;
            if (type == 0)
                ok = Stored();
            else if (type == 1)
                ok = Fixed();
            else if (type == 2)
                ok = Dynamic();
            if (!ok) return false;
            if (last) return total == Expected() && Flush() && linesDone == lines;
        }
    }
};

}  // namespace

bool InflateZlibLines(const std::uint8_t* data, std::size_t size, std::size_t lineBytes, std::size_t lines,
                      LineHandler handler, void* context, std::vector<std::uint8_t>& window) {
    if (size < 2 || lineBytes == 0) return false;
    const unsigned method = data[0], flags = data[1];
    // Deflate with a window of at most 32 KiB, a header that checks, and no preset dictionary.
    if ((method & 15) != 8 || (method >> 4) > 7 || (method << 8 | flags) % 31 != 0 || (flags & 0x20))
        return false;
    // Room for the history, a line and a long run: the history is moved back about once every 96 KiB.
    const std::size_t capacity = 4 * kWindowBytes + 2 * lineBytes + 258;
    if (window.size() < capacity + kSlack) window.resize(capacity + kSlack);
    Inflater inflater{BitReader{data + 2, data + size},
                      window.data(),
                      capacity,
                      lineBytes,
                      lines,
                      handler,
                      context,
                      0,
                      0,
                      0,
                      0,
                      {},
                      {}};
    return inflater.Run();
}

}  // namespace dj::webview
