// Decimal text and conversions of Count; the arithmetic is inline in count.h.
#include "analysis/count.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

namespace analysis {
namespace {

// Divides in place by divisor (below 2^32), returning the remainder: 32 bits at a time, so that
// every partial dividend fits in 64 bits.
std::uint64_t DivideInPlace(std::array<std::uint64_t, Count::kLimbs>& limbs,
                            std::uint64_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = Count::kLimbs - 1; i >= 0; --i) {
        const std::uint64_t high = (remainder << 32) | (limbs[i] >> 32);
        const std::uint64_t highQuotient = high / divisor;
        remainder = high % divisor;
        const std::uint64_t low = (remainder << 32) | (limbs[i] & 0xFFFFFFFFu);
        const std::uint64_t lowQuotient = low / divisor;
        remainder = low % divisor;
        limbs[i] = (highQuotient << 32) | lowQuotient;
    }
    return remainder;
}

}  // namespace

long double Count::ToLongDouble() const {
    long double value = 0;
    for (int i = kLimbs - 1; i >= 0; --i)
        value = value * 0x1p64L + static_cast<long double>(limbs_[i]);
    return value;
}

std::string Count::ToDecimal() const {
    constexpr std::uint64_t kChunk = 1000000000;  // nine digits per division
    std::array<std::uint64_t, kLimbs> limbs = limbs_;
    std::string digits;
    for (;;) {
        std::uint64_t chunk = DivideInPlace(limbs, kChunk);
        const bool last = (limbs[0] | limbs[1] | limbs[2]) == 0;
        for (int d = 0; d < 9 && (!last || chunk != 0 || d == 0); ++d) {
            digits.push_back(static_cast<char>('0' + chunk % 10));
            chunk /= 10;
        }
        if (last) break;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

Count Count::FromDecimal(std::string_view digits) {
    if (digits.empty()) throw std::invalid_argument("an empty count");
    Count value;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            throw std::invalid_argument("\"" + std::string(digits) + "\" is not a decimal count");
        }
        const Count before = value;
        value *= 10;
        value += static_cast<std::uint64_t>(c - '0');
        // 10 * before + digit wrapped around exactly when dividing back does not return it.
        std::array<std::uint64_t, kLimbs> back = {value.limbs_[0], value.limbs_[1],
                                                  value.limbs_[2]};
        const std::uint64_t digit = DivideInPlace(back, 10);
        if (digit != static_cast<std::uint64_t>(c - '0') || back != before.limbs_) {
            throw std::invalid_argument("\"" + std::string(digits) + "\" exceeds 2^192 - 1");
        }
    }
    return value;
}

std::ostream& operator<<(std::ostream& out, const Count& count) { return out << count.ToDecimal(); }

Count Binomial(int n, int k) {
    if (k < 0 || k > n) return 0;
    k = std::min(k, n - k);
    // C(n, i) = C(n, i - 1) * (n - i + 1) / i, exact at every step; the products stay below
    // 2^7 * C(128, 64) < 2^192.
    Count value = 1;
    for (int i = 1; i <= k; ++i) {
        const int factor = n - i + 1;
        value *= static_cast<std::uint64_t>(factor);
        std::array<std::uint64_t, Count::kLimbs> limbs = {value.limb(0), value.limb(1),
                                                          value.limb(2)};
        DivideInPlace(limbs, static_cast<std::uint64_t>(i));
        value = Count(limbs[0]) + (Count(limbs[1]) << 64) + (Count(limbs[2]) << 128);
    }
    return value;
}

}  // namespace analysis
