// Random error patterns of a fixed weight, for testing receivers with blocks that carry a known
// number of errors.
//
//   RandomErrors errors(code.length(), weight, seed);
//   const Word received = block ^ errors.Next();
//
// Each pattern has `weight` distinct indices of 0..length-1, and every set of that many indices
// is equally likely: the indices are a permutation that the first `weight` steps of a
// Fisher-Yates shuffle draw from, each step taking a uniform pick among the indices not yet
// drawn, and a partial shuffle of any permutation is as uniform as one of the identity. The
// picks come from xoshiro256** seeded through splitmix64, and a bounded pick is Lemire's
// multiply-and-reject, so a seed gives the same patterns on every machine and every build.
#pragma once

#include <array>
#include <cstdint>

#include "linearcode/word.h"

namespace linearcode {

class RandomErrors {
public:
    // Throws CodeError when length is not 1..1024 or weight not 0..length.
    RandomErrors(int length, int weight, std::uint64_t seed);

    Word Next();

    int length() const { return length_; }
    int weight() const { return weight_; }

private:
    std::uint64_t NextRandom();
    std::uint32_t Below(std::uint32_t bound);  // uniform in 0..bound-1, bound >= 1

    int length_;
    int weight_;
    std::array<std::uint64_t, 4> state_{};
    std::array<std::uint16_t, kMaxLength> indices_{};
};

}  // namespace linearcode
