/*
 * Computes the keyed, case-folded hash of a key and fills the open-addressed table that maps it to
 * a position. Hash folds and absorbs eight bytes at a time; Add shortens the result to 32 bits and
 * probes forward from the home slot to the first empty one. Grow keeps slots free, which the probe
 * loops need in order to end.
 */
#include "api/json_key_index.h"

#include <cstring>
#include <random>

namespace dj {

namespace {

struct SipKey {
    uint64_t k0;
    uint64_t k1;
};

// One key per process, drawn on first use.
const SipKey& ProcessSipKey() {
    // Drawn once and then fixed: hashes already stored would no longer match under another key.
    static const SipKey key = [] {
        std::random_device device;
        auto draw = [&device] { return (uint64_t{device()} << 32) ^ uint64_t { device() }; };
        SipKey k{draw(), draw()};
        return k;
    }();
    return key;
}

constexpr uint64_t Rotl(uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

struct SipState {
    uint64_t v0, v1, v2, v3;
    void Round() {
        v0 += v1;
        v1 = Rotl(v1, 13);
        v1 ^= v0;
        v0 = Rotl(v0, 32);
        v2 += v3;
        v3 = Rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = Rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = Rotl(v1, 17);
        v1 ^= v2;
        v2 = Rotl(v2, 32);
    }
    void Absorb(uint64_t m) {
        v3 ^= m;
        Round();
        v0 ^= m;
    }
};

// Folds the ASCII capitals of eight bytes at once: 0x20 is added to every byte in 'A'..'Z'.
inline uint64_t FoldWord(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    const uint64_t ascii = ~w & kHigh;                             // bytes below 0x80
    // Adding to the low seven bits cannot carry into the next byte: 'A' gives 0x41 + 0x3F = 0x80,
    // and even 0x7F gives only 0xBE. The ascii mask keeps out bytes such as 0xC1, whose low bits
    // look like 'A'.
    const uint64_t geA = (w & ~kHigh) + kOnes * (0x80 - 'A');      // high bit set where byte7 >= 'A'
    const uint64_t gtZ = (w & ~kHigh) + kOnes * (0x80 - 'Z' - 1);  // high bit set where byte7 > 'Z'
    const uint64_t upper = geA & ~gtZ & ascii;
    return w + (upper >> 2);  // 0x80 >> 2 == 0x20
}

inline uint64_t LoadLittle(const unsigned char* p, size_t n) {
    uint64_t w = 0;
    for (size_t i = 0; i < n; ++i) w |= uint64_t{p[i]} << (8 * i);
    return w;
}

}  // namespace

uint64_t JsonKeyIndex::Hash(std::string_view key) {
    const SipKey& k = ProcessSipKey();
    SipState s{k.k0 ^ 0x736f6d6570736575ULL, k.k1 ^ 0x646f72616e646f6dULL, k.k0 ^ 0x6c7967656e657261ULL,
               k.k1 ^ 0x7465646279746573ULL};
    const auto* p = reinterpret_cast<const unsigned char*>(key.data());
    size_t n = key.size();
    // The length fills the top byte, which the at most seven leftover bytes never reach, so a
    // short key and the same key with a NUL added give different words.
    const uint64_t tail = uint64_t{n & 0xFF} << 56;
    while (n >= 8) {
        s.Absorb(FoldWord(LoadLittle(p, 8)));
        p += 8;
        n -= 8;
    }
    s.Absorb(FoldWord(LoadLittle(p, n)) | tail);
    s.v2 ^= 0xFF;
    s.Round();
    s.Round();
    s.Round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

void JsonKeyIndex::Clear() {
    slots_.clear();
    count_ = 0;
}

void JsonKeyIndex::Add(uint64_t hash, uint32_t position) {
    // Grows before more than half is used: with 16 slots the ninth key makes 18 > 16 and doubles
    // the table to 32.
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const uint32_t shortHash = Short(hash);
    const size_t mask = slots_.size() - 1;
    size_t i = shortHash & mask;
    while (slots_[i].position != kNone) i = (i + 1) & mask;
    slots_[i] = Slot{shortHash, position};
    ++count_;
}

void JsonKeyIndex::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{0, kNone});
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.position == kNone) continue;
        // The stored 32-bit hash is enough to find the new home slot, so no key is read again.
        size_t i = slot.hash & mask;
        while (slots_[i].position != kNone) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

}  // namespace dj
