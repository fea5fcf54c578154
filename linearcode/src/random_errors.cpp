#include "linearcode/random_errors.h"

#include <string>
#include <utility>

#include "linearcode/code_error.h"
#include "linearcode/splitmix.h"
#include "linearcode/xoshiro.h"

namespace linearcode {

RandomErrors::RandomErrors(int length, int weight, std::uint64_t seed)
    : length_(length), weight_(weight) {
    if (length < 1 || length > kMaxLength) {
        throw CodeError("a block of " + std::to_string(length) + " positions cannot be hit");
    }
    if (weight < 0 || weight > length) {
        throw CodeError("cannot place " + std::to_string(weight) + " errors in a block of " +
                        std::to_string(length) + " positions");
    }
    for (auto& word : state_) word = SplitMix64(seed);
    for (int i = 0; i < length; ++i) indices_[i] = static_cast<std::uint16_t>(i);
}

std::uint64_t RandomErrors::NextRandom() {
    const std::uint64_t result = XoshiroStarStar(state_[1]);
    XoshiroStep(state_[0], state_[1], state_[2], state_[3]);
    return result;
}

std::uint32_t RandomErrors::Below(std::uint32_t bound) {
    // The high half of a 32 x 32-bit product is uniform over 0..bound-1 once the low halves
    // below 2^32 mod bound, which would favour the small results, are drawn again.
    const std::uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        const std::uint64_t product = (NextRandom() >> 32) * bound;
        if (static_cast<std::uint32_t>(product) >= threshold)
            return static_cast<std::uint32_t>(product >> 32);
    }
}

Word RandomErrors::Next() {
    Word pattern;
    for (int i = 0; i < weight_; ++i) {
        const int pick = i + static_cast<int>(Below(static_cast<std::uint32_t>(length_ - i)));
        std::swap(indices_[i], indices_[pick]);
        pattern.set(indices_[i]);
    }
    return pattern;
}

}  // namespace linearcode
