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
template <std::size_t Limbs>
std::uint64_t DivideInPlace(std::array<std::uint64_t, Limbs>& limbs, std::uint64_t divisor) {
    // The remainder stays below the divisor between steps, so each half's quotient is below 2^32
    // and the two join at line's end without overlapping.
    std::uint64_t remainder = 0;
    for (int i = static_cast<int>(Limbs) - 1; i >= 0; --i) {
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

template <int Limbs>
long double BasicCount<Limbs>::ToLongDouble() const {
    // Horner's rule from the top limb, limb 0 being the least significant. Each step may round,
    // and 17 limbs reach almost 2^1088, beyond the exponent range of a 64-bit double.
    long double value = 0;
    for (int i = kLimbs - 1; i >= 0; --i)
        value = value * 0x1p64L + static_cast<long double>(limbs_[i]);
    return value;
}

template <int Limbs>
std::string BasicCount<Limbs>::ToDecimal() const {
    // The chunk must stay below 2^32, as DivideInPlace requires; 10^9 is the largest power of ten
    // that does.
    constexpr std::uint64_t kChunk = 1000000000;  // nine digits per division
    std::array<std::uint64_t, kLimbs> limbs = limbs_;
    std::string digits;
    for (;;) {
        std::uint64_t chunk = DivideInPlace(limbs, kChunk);
        const bool last =
            std::all_of(limbs.begin(), limbs.end(), [](std::uint64_t limb) { return limb == 0; });
        // Inner chunks are padded to nine digits, while the last stops at its leading digit; d ==
        // 0 keeps one digit for a count of zero. 1000000005 gives chunk 5, written as 5 and eight
        // zeros, then chunk 1, and the reversal puts them in reading order.
        for (int d = 0; d < 9 && (!last || chunk != 0 || d == 0); ++d) {
            digits.push_back(static_cast<char>('0' + chunk % 10));
            chunk /= 10;
        }
        if (last) break;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

template <int Limbs>
BasicCount<Limbs> BasicCount<Limbs>::FromDecimal(std::string_view digits) {
    // Signs and spaces are refused below as well, but leading zeros pass: "007" gives 7.
    if (digits.empty()) throw std::invalid_argument("an empty count");
    BasicCount value;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            throw std::invalid_argument("\"" + std::string(digits) + "\" is not a decimal count");
        }
        const BasicCount before = value;
        value *= 10;
        value += static_cast<std::uint64_t>(c - '0');
        // 10 * before + digit wrapped around exactly when dividing back does not return it.
        std::array<std::uint64_t, kLimbs> back = value.limbs_;
        // A wrap takes away at least 2^kBits, which leaves less than 10 * before, so the quotient
        // then comes out smaller than before.
        const std::uint64_t digit = DivideInPlace(back, 10);
        if (digit != static_cast<std::uint64_t>(c - '0') || back != before.limbs_) {
            throw std::invalid_argument("\"" + std::string(digits) + "\" exceeds 2^" +
                                        std::to_string(kBits) + " - 1");
        }
    }
    return value;
}

template <int Limbs>
std::ostream& operator<<(std::ostream& out, const BasicCount<Limbs>& count) {
    return out << count.ToDecimal();
}

// The members are defined in this file, so another width needs its own instantiation here, and one
// of the operator below.
template class BasicCount<3>;
template class BasicCount<17>;
template std::ostream& operator<<(std::ostream&, const BasicCount<3>&);
template std::ostream& operator<<(std::ostream&, const BasicCount<17>&);

Count Binomial(int n, int k) {
    // This also covers a negative n, since any k that is not negative then exceeds it.
    if (k < 0 || k > n) return 0;
    k = std::min(k, n - k);
    // C(n, i) = C(n, i - 1) * (n - i + 1) / i, exact at every step; the products stay below
    // 2^10 * C(1024, 512) < 2^1088.
    Count value = 1;
    // The product comes before the division because C(n, i - 1) alone need not be divisible by i:
    // C(5, 2) goes 1 * 5 / 1 = 5, then 5 * 4 / 2 = 10.
    for (int i = 1; i <= k; ++i) {
        const int factor = n - i + 1;
        value *= static_cast<std::uint64_t>(factor);
        std::array<std::uint64_t, Count::kLimbs> limbs{};
        for (int j = 0; j < Count::kLimbs; ++j) limbs[static_cast<std::size_t>(j)] = value.limb(j);
        DivideInPlace(limbs, static_cast<std::uint64_t>(i));
        value = 0;
        for (int j = Count::kLimbs - 1; j >= 0; --j) {
            value <<= 64;
            value += limbs[static_cast<std::size_t>(j)];
        }
    }
    return value;
}

}  // namespace analysis
