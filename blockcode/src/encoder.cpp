// Error injection.
#include "blockcode/encoder.h"

#include <random>

namespace blockcode {

void InjectError(CodeBits& bits, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> entry(0, kPositions - 2);
    const int r = entry(generator);
    bits[r] = static_cast<std::uint8_t>(~bits[r] & 1u);
}

}  // namespace blockcode
