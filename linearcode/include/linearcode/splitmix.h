// SplitMix64 (Steele, Lea and Flood, "Fast splittable pseudorandom number generators", 2014):
// the one seeder of the bench's random generators. Each call steps `state` by the golden ratio
// and returns the step's finalised value, so that nearby seeds (a seed, a chunk, a unit) give
// unrelated streams:
//
//   std::uint64_t state = seed;
//   for (auto& word : generatorState) word = linearcode::SplitMix64(state);
#pragma once

#include <cstdint>

namespace linearcode {

inline std::uint64_t SplitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

}  // namespace linearcode
