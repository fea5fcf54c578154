// The syndrome of a packed block under an 11-row parity check, four table lookups per block: the
// core's byte syndrome tables (linearcode::ByteSyndromeTables) at the bench's size, four tables of
// 16-bit syndromes. Both decoders compute their syndromes this way: the reference decoder from
// its fixed column syndromes, at compile time, and the decoder under test from the matrix file's
// columns, at run time.
//
// Columns here are indexed by CodeWord bit k (bit k is position 32 - k of the window's ruler).
#pragma once

#include <cstdint>

#include "blockcode/bit_strings.h"
#include "linearcode/parity_check_matrix.h"

namespace blockcode {

inline constexpr int kSyndromeCount = 1 << kCheckRows;  // 2048 syndromes of 11 bits

// SyndromeTable(columnOfBit): columnOfBit[k] is the syndrome of the block whose only 1 is bit k;
// SyndromeOf(word) the syndrome of a block; ToggleColumnBits(k, bits) XORs bits into the
// syndrome of bit k.
using SyndromeTable = linearcode::ByteSyndromeTables<std::uint16_t, 4>;

}  // namespace blockcode
