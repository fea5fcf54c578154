// The distinct toggle masks of a table being built, each kept once with its index: an
// open-addressing hash set, so that a table of 2^24 syndromes with few masks stays small.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "linearcode/splitmix.h"
#include "linearcode/word.h"

namespace linearcode {

// Masks of the width WordType: Word128 for a code of n <= 128, whose masks then cost 16 bytes
// to hash and compare; Word for any code.
template <class WordType = Word>
class TogglePool {
public:
    TogglePool() : slots_(kInitialSlots, kEmpty) {}

    // The index of the mask, added at the end when new.
    std::uint32_t IndexOf(const WordType& mask) {
        std::size_t slot = SlotOf(mask);
        while (slots_[slot] != kEmpty) {
            if (masks_[slots_[slot]] == mask) return slots_[slot];
            slot = (slot + 1) & (slots_.size() - 1);
        }
        const auto index = static_cast<std::uint32_t>(masks_.size());
        masks_.push_back(mask);
        slots_[slot] = index;
        if (2 * masks_.size() > slots_.size()) Grow();
        return index;
    }

    std::vector<WordType> Release() { return std::move(masks_); }

private:
    static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
    static constexpr std::size_t kInitialSlots = 1024;  // a power of two

    std::size_t SlotOf(const WordType& mask) const {
        // Multiplicative hashing of the lanes folded into one: the first two as they always
        // were, then each nonzero lane of a code beyond 128 positions mixed in with its number
        // (those lanes are zero in a shorter code, and cost it a branch taken the same way).
        std::uint64_t folded = mask.lane(0) ^ (mask.lane(1) * 0x9E3779B97F4A7C15u);
        for (int j = 2; j < WordType::kLanes; ++j) {
            if (mask.lane(j) == 0) continue;
            std::uint64_t state = mask.lane(j) ^ folded * static_cast<std::uint64_t>(2 * j + 1);
            folded = SplitMix64(state);
        }
        return static_cast<std::size_t>((folded * 0xBF58476D1CE4E5B9u) >> 32) & (slots_.size() - 1);
    }

    void Grow() {
        slots_.assign(2 * slots_.size(), kEmpty);
        for (std::uint32_t index = 0; index < masks_.size(); ++index) {
            std::size_t slot = SlotOf(masks_[index]);
            while (slots_[slot] != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = index;
        }
    }

    std::vector<WordType> masks_;
    std::vector<std::uint32_t> slots_;
};

}  // namespace linearcode
