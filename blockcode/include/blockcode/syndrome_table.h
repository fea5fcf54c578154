// The syndrome of a packed block under an 11-row parity check, four table lookups per block.
//
// A syndrome is linear in the block: it is the XOR of the column syndromes of the block's ones.
// So the syndrome of each byte of a CodeWord can be read from a 256-entry table of that byte's
// values, and the block's syndrome is the XOR of its four bytes' syndromes. Both decoders compute
// their syndromes this way: the reference decoder from its fixed column syndromes, at compile
// time, and the decoder under test from the matrix file's columns, at run time.
//
// Columns here are indexed by CodeWord bit k (bit k is position 32 - k of the window's ruler).
#pragma once

#include <array>
#include <cstdint>

#include "blockcode/bit_strings.h"

namespace blockcode {

inline constexpr int kSyndromeCount = 1 << kCheckRows;  // 2048 syndromes of 11 bits

class SyndromeTable {
public:
    constexpr SyndromeTable() = default;

    // columnOfBit[k] is the syndrome of the block whose only 1 is CodeWord bit k.
    explicit constexpr SyndromeTable(const std::array<std::uint16_t, kPositions>& columnOfBit) {
        for (int k = 0; k < kPositions; ++k) ToggleColumnBits(k, columnOfBit[k]);
    }

    // XORs `bits` into the syndrome of CodeWord bit k: every byte value with that bit set changes.
    constexpr void ToggleColumnBits(int k, unsigned bits) {
        auto& table = byByte_[k / 8];
        for (unsigned v = 0; v < 256; ++v) {
            if (v >> (k % 8) & 1u) table[v] = static_cast<std::uint16_t>(table[v] ^ bits);
        }
    }

    constexpr unsigned SyndromeOf(CodeWord word) const {
        return byByte_[0][word & 0xFF] ^ byByte_[1][word >> 8 & 0xFF] ^
               byByte_[2][word >> 16 & 0xFF] ^ byByte_[3][word >> 24];
    }

    constexpr bool operator==(const SyndromeTable&) const = default;

private:
    std::array<std::array<std::uint16_t, 256>, 4> byByte_{};  // [byte of the word][its value]
};

}  // namespace blockcode
