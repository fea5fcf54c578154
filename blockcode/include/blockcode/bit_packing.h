// Moving bits between one-byte-per-bit arrays and packed integers without a loop per bit.
//
// Gathering: with SSE2, shifting each 16-bit lane left by 7 puts every byte's bit 0 at its bit 7,
// where one movemask collects sixteen of them. Without it, masking bit 0 of each of eight bytes
// and multiplying by 0x0102040810204080 moves byte i's bit to bit 56 + i; the partial products
// never share a bit position, so no carries disturb the top byte.
// Scattering uses a 2 KiB table of the 256 byte patterns.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace blockcode {

// Bit i of the result is bit 0 of bytes[i], i = 0..7.
inline unsigned GatherLowBits(const std::uint8_t* bytes) {
    std::uint64_t x;
    std::memcpy(&x, bytes, sizeof x);
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    return static_cast<unsigned>(((x & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
}

// Bit k of the result is bit 0 of bytes[k], k = 0..31.
inline std::uint32_t GatherLowBits32(const std::uint8_t* bytes) {
#if defined(__SSE2__)
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(low, 7))) |
           static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(high, 7))) << 16;
#else
    return GatherLowBits(bytes) | GatherLowBits(bytes + 8) << 8 | GatherLowBits(bytes + 16) << 16 |
           static_cast<std::uint32_t>(GatherLowBits(bytes + 24)) << 24;
#endif
}

namespace detail {

// kMsbFirstBytes[v]: eight bytes, byte j holding bit 7 - j of v (in memory order).
constexpr std::array<std::uint64_t, 256> MakeMsbFirstBytes() {
    std::array<std::uint64_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        for (unsigned j = 0; j < 8; ++j) {
            const std::uint64_t bit = (v >> (7 - j)) & 1u;
            table[v] |=
                std::endian::native == std::endian::little ? bit << (8 * j) : bit << (56 - 8 * j);
        }
    }
    return table;
}

inline constexpr std::array<std::uint64_t, 256> kMsbFirstBytes = MakeMsbFirstBytes();

}  // namespace detail

// out[0..10] := bits 10..0 of value, most significant first, one per byte.
inline void ScatterElevenBitsMsbFirst(unsigned value, std::uint8_t* out) {
    // Two overlapping eight-byte stores: bits 10..3 into out[0..7], bits 7..0 into out[3..10].
    std::memcpy(out, &detail::kMsbFirstBytes[(value >> 3) & 0xFF], 8);
    std::memcpy(out + 3, &detail::kMsbFirstBytes[value & 0xFF], 8);
}

}  // namespace blockcode
