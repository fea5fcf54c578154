// The weight distribution and minimum distance of a code, exactly.
//
//   const std::vector<ExactCount> a = WeightDistribution(code);   // a[w], w = 0..n
//   const int d = MinimumDistance(code);                          // smallest w > 0 with a[w] > 0
//   const int t = CorrectableErrors(code);                        // floor((d - 1) / 2)
//
// Two ways, chosen by which space is smaller. When k <= r the 2^k code blocks are walked in Gray
// code order, one generator word XORed in per step. When r < k the 2^r words of the dual code
// (the sums of H's rows) are walked instead and the MacWilliams identity gives the code's
// distribution: A_j = 2^-r * sum_i B_i K_j(i), with the Krawtchouk values
// K_j(i) = sum_s (-1)^s C(i, s) C(n - i, j - s). Both walks cost at most 2^24 steps. The sums run
// in exact integers wide enough for n = 128 (the terms reach 2^24 * C(128, 64) > 2^148), never in
// floating point; the counts themselves stay below 2^127. Beyond n = 128 the counts outgrow
// ExactCount and the distributions are refused; the minimum distance of such a code is found from
// the patterns of low weight that share a syndrome (weight_distribution.cpp).
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "linearcode/linear_code.h"

namespace linearcode {

// The longest code whose weight distribution the core counts.
inline constexpr int kMaxCountedLength = 128;

// A count below 2^128 as two 64-bit halves.
class ExactCount {
public:
    constexpr ExactCount() = default;
    constexpr ExactCount(std::uint64_t value) : low_(value) {}  // implicit: counts meet literals
    constexpr ExactCount(std::uint64_t high, std::uint64_t low) : high_(high), low_(low) {}

    constexpr std::uint64_t high() const { return high_; }
    constexpr std::uint64_t low() const { return low_; }

    // Modulo 2^128, like unsigned integers.
    friend constexpr ExactCount operator+(const ExactCount& a, const ExactCount& b) {
        const std::uint64_t low = a.low_ + b.low_;
        return {a.high_ + b.high_ + (low < a.low_ ? 1u : 0u), low};
    }

    friend constexpr bool operator==(const ExactCount&, const ExactCount&) = default;
    friend constexpr std::strong_ordering operator<=>(const ExactCount&,
                                                      const ExactCount&) = default;

    std::string decimal() const;

private:
    std::uint64_t high_ = 0;  // declared first, so that the defaulted ordering compares it first
    std::uint64_t low_ = 0;
};

std::ostream& operator<<(std::ostream& out, const ExactCount& count);

// a[w] for w = 0..n, by the smaller of the two walks.
std::vector<ExactCount> WeightDistribution(const LinearCode& code);

// The two walks on their own, for checking one against the other: the 2^k code blocks (k <= 24),
// and the 2^r dual words with the MacWilliams identity. Throw CodeError beyond 2^24 words.
std::vector<ExactCount> WeightDistributionOfCodewords(const LinearCode& code);
std::vector<ExactCount> WeightDistributionFromDual(const LinearCode& code);

int MinimumDistance(const LinearCode& code);
int CorrectableErrors(const LinearCode& code);

}  // namespace linearcode
