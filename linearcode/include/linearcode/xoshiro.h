// xoshiro256 (Blackman and Vigna, "Scrambled linear pseudorandom number generators", 2021): the
// bench's one generator family, its state of four 64-bit words and its linear step written once,
// with the two scramblers the bench draws through:
//   xoshiro256++  rotl(s0 + s3, 23) + s0, the channel simulation's numbers;
//   xoshiro256**  rotl(5 s1, 7) 9, the random error patterns' picks.
// The step and the ++ scrambler are templates over the word, so that a vector of eight 64-bit
// lanes (GCC's vector extension, whose shifts and adds act lane by lane) steps eight generators
// with the same lines that step one. They take and give words by reference: a vector passed by
// value changes the calling convention between builds with and without AVX-512.
//
//   std::array<std::uint64_t, 4> s = ...;      // filled by SplitMix64 (splitmix.h)
//   const std::uint64_t r = XoshiroPlusPlus(s[0], s[3]);
//   XoshiroStep(s[0], s[1], s[2], s[3]);
#pragma once

#include <bit>
#include <cstdint>

namespace linearcode {

// One step of the state (s0, s1, s2, s3).
template <typename W>
[[gnu::always_inline]] inline void XoshiroStep(W& s0, W& s1, W& s2, W& s3) {
    const W t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = s3 << 45 | s3 >> 19;
}

// The ++ output of the state before its step, into `out`.
template <typename W>
[[gnu::always_inline]] inline void XoshiroPlusPlusInto(W& out, const W& s0, const W& s3) {
    const W sum = s0 + s3;
    out = (sum << 23 | sum >> 41) + s0;
}

inline std::uint64_t XoshiroPlusPlus(std::uint64_t s0, std::uint64_t s3) {
    std::uint64_t out;
    XoshiroPlusPlusInto(out, s0, s3);
    return out;
}

// The ** output of the state before its step.
inline std::uint64_t XoshiroStarStar(std::uint64_t s1) { return std::rotl(s1 * 5, 7) * 9; }

}  // namespace linearcode
