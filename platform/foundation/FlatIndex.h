#pragma once
// FlatIndex: an open-addressed index over items kept elsewhere, in an array in the order they
// came. Each slot holds an item's 32-bit hash above its place + 1 (0: free), so a look-up
// probes one array of 8-byte slots, allocates nothing per item, and reads an item only when its
// hash matches. The table stays at most half full.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class FlatIndex {
public:
    explicit FlatIndex(size_t expected = 0) : slots_(slotsFor(expected), 0) {}

    // The place of the item of hash `hash` that `equal(place)` finds equal; else `count` (the
    // number of items so far: the place the caller's new item takes), indexed from now on.
    template <class Equal>
    uint32_t placeOr(uint32_t hash, uint32_t count, Equal equal) {
        if ((size_t(count) + 1) * 2 > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const uint64_t slot = slots_[i];
            if (slot == 0) {
                slots_[i] = uint64_t(hash) << 32 | (uint64_t(count) + 1);
                return count;
            }
            if (uint32_t(slot >> 32) == hash && equal(uint32_t(slot) - 1)) return uint32_t(slot) - 1;
        }
    }

    // Asks memory for the slot a look-up of `hash` starts at, so that a look-up a little later
    // finds it in the cache: a big index lies beyond it, and each look-up would wait in turn.
    void prefetch(uint32_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }

    // A well-spread hash of a number (for keys whose own hash is the number itself).
    static uint64_t mixed(uint64_t x) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        x ^= x >> 33;
        return x;
    }

private:
    static size_t slotsFor(size_t n) {
        size_t slots = 64;
        while (slots < 2 * n) slots *= 2;
        return slots;
    }
    void grow() {
        std::vector<uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (uint64_t slot : old) {
            if (slot == 0) continue;
            size_t i = uint32_t(slot >> 32) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }
    std::vector<uint64_t> slots_;
};
