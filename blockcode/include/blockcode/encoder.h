// Encoder of the (32,21) code: the binary BCH code of length 31 with 21 data bits and generator
// g(x) = x^10 + x^9 + x^8 + x^6 + x^5 + x^3 + 1 (0x769), extended by an even-parity bit.
//
// Data bit d0 (CodeBits entry 0, the leftmost character) is the coefficient of x^20 of d(x).
// The 31-bit block is d(x)*x^10 + (d(x)*x^10 mod g(x)), its x^30 coefficient at entry 0 and
// x^0 at entry 30; entry 31 makes the number of ones even.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "blockcode/bit_strings.h"

namespace blockcode {
namespace detail {

// The eleven check entries 21..31 are a linear function of the 21 data entries. Data entry i is
// the coefficient of x^(20-i) in d(x), so it contributes x^(30-i) mod g(x) to the remainder, and
// the remainder's x^m coefficient lands in entry 30 - m; the parity entry 31 takes the data bit
// itself and its remainder bits. Written as an 11-bit number with entry 21 as its most
// significant bit, the checks of a block are the XOR of its data bits' contributions, which
// three tables give a whole byte of data entries at a time.

inline constexpr std::uint32_t kGenerator = 0x769;  // x^10 + x^9 + x^8 + x^6 + x^5 + x^3 + 1
inline constexpr int kRemainderBits = 10;
inline constexpr int kFirstCheckEntry = kDataBits;  // entries 21..31

// x^n mod g(x), as a 10-bit number with bit m the coefficient of x^m.
constexpr std::uint32_t PowerOfXModGenerator(int n) {
    std::uint32_t r = 1;
    for (int step = 0; step < n; ++step) {
        r <<= 1;
        if (r & (1u << kRemainderBits)) r ^= kGenerator;
    }
    return r;
}

// The check entries that data entry i sets, entry 21 as bit 10 down to entry 31 as bit 0.
constexpr std::uint16_t ChecksOfDataEntry(int i) {
    const std::uint32_t remainder =
        PowerOfXModGenerator(30 - i);  // x^m -> entry 30 - m -> bit m + 1
    const std::uint32_t parity = (1u + static_cast<std::uint32_t>(std::popcount(remainder))) & 1u;
    return static_cast<std::uint16_t>(remainder << 1 | parity);
}

// kChecksOfByte[c][v]: the checks of data entries 8c..8c+7 holding the bits of v (bit j = entry
// 8c+j).
constexpr std::array<std::array<std::uint16_t, 256>, 3> MakeChecksOfByte() {
    std::array<std::array<std::uint16_t, 256>, 3> table{};
    for (int c = 0; c < 3; ++c) {
        for (unsigned v = 0; v < 256; ++v) {
            for (int j = 0; j < 8 && 8 * c + j < kDataBits; ++j) {
                if (v >> j & 1u) table[c][v] ^= ChecksOfDataEntry(8 * c + j);
            }
        }
    }
    return table;
}

inline constexpr auto kChecksOfByte = MakeChecksOfByte();

}  // namespace detail

// In place: entries 0..20 kept, 21..30 receive the remainder (x^9 first), 31 the parity.
// Defined here so that a caller encoding many blocks gets it inlined.
inline void EncodeBCH(CodeBits& bits) {
    const CodeWord data = PackBits(bits) & ((CodeWord{1} << kDataBits) - 1);
    const unsigned checks = detail::kChecksOfByte[0][data & 0xFF] ^
                            detail::kChecksOfByte[1][data >> 8 & 0xFF] ^
                            detail::kChecksOfByte[2][data >> 16];
    ScatterElevenBitsMsbFirst(checks, &bits[detail::kFirstCheckEntry]);
}

// Toggles one entry drawn uniformly from 0..30 by a generator seeded with `seed` (the window
// passes the milliseconds since midnight, so two injections in the same millisecond hit the
// same entry); entry 31, the parity bit at position 1, is never hit.
void InjectError(CodeBits& bits, std::uint32_t seed);

}  // namespace blockcode
