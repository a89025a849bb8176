#pragma once
// Hash index from ASCII-folded keys to member positions, so that storing or finding a member costs the
// same however many members the object already has. Requests come from other processes: the hash is keyed
// with a per-process random key (SipHash-1-3), so nobody can prepare keys that all land in one chain.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"

namespace dj {

class JsonKeyIndex {
  public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Hash of the ASCII-folded key; equal for keys that differ only in letter case.
    static uint64_t Hash(std::string_view key);

    void Clear();
    // Position of the key, or kNone. keyAt(position) gives the key stored at a position.
    template <typename KeyAt>
    uint32_t Find(std::string_view key, uint64_t hash, const KeyAt& keyAt) const;
    // Records a key that Find just reported missing, at the given position.
    void Add(uint64_t hash, uint32_t position);

  private:
    // Eight bytes a slot keep the table for a few hundred thousand keys small. The 32-bit hash chooses the
    // home slot and settles most mismatches without touching the stored key.
    struct Slot {
        uint32_t hash;
        uint32_t position;  // kNone: empty slot
    };
    static uint32_t Short(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }
    void Grow();

    std::vector<Slot> slots_;  // size 0 or a power of two, at most half full
    size_t count_ = 0;
};

template <typename KeyAt>
uint32_t JsonKeyIndex::Find(std::string_view key, uint64_t hash, const KeyAt& keyAt) const {
    if (slots_.empty()) return kNone;
    const uint32_t shortHash = Short(hash);
    const size_t mask = slots_.size() - 1;
    for (size_t i = shortHash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.position == kNone) return kNone;
        if (slot.hash == shortHash && AsciiEqualsIgnoreCase(keyAt(slot.position), key)) return slot.position;
    }
}

}  // namespace dj
