// The two walks, the MacWilliams identity in exact integers, and the decimal form of a count.
#include "linearcode/weight_distribution.h"

#include <algorithm>
#include <array>
#include <bit>
#include <ostream>
#include <string>

#include "combinations.h"
#include "linearcode/code_error.h"

namespace linearcode {

// The compiler's 128-bit integers, kept out of the interface (-Wpedantic refuses them there).
__extension__ typedef unsigned __int128 Uint128;
__extension__ typedef __int128 Int128;

static constexpr int kMaxWalkBits = 24;

static Uint128 ToUint128(const ExactCount& count) {
    return static_cast<Uint128>(count.high()) << 64 | count.low();
}

static ExactCount ToCount(Uint128 value) {
    return {static_cast<std::uint64_t>(value >> 64), static_cast<std::uint64_t>(value)};
}

std::string ExactCount::decimal() const {
    Uint128 value = ToUint128(*this);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

std::ostream& operator<<(std::ostream& out, const ExactCount& count) {
    return out << count.decimal();
}

// counts[w] += 1 for every sum of a subset of the basis, visited in Gray code order: step i
// changes the subset by basis vector countr_zero(i). The walk runs on words as narrow as the
// code allows: for n <= 128 the two lanes of a Word128, where a 1024-bit Word would cost the
// popcount and the XOR of 16 lanes at each of the 2^24 steps.
template <class Lanes>
static void CountWeightsOfSpanIn(const std::vector<Word>& basis,
                                 std::array<std::uint64_t, kMaxLength + 1>& counts) {
    std::vector<Lanes> narrow;
    narrow.reserve(basis.size());
    for (const Word& v : basis) narrow.emplace_back(v);
    const std::uint64_t words = std::uint64_t{1} << basis.size();
    Lanes word;
    for (std::uint64_t i = 0;;) {
        ++counts[static_cast<std::size_t>(word.popcount())];
        if (++i == words) break;
        word ^= narrow[static_cast<std::size_t>(std::countr_zero(i))];
    }
}

static std::vector<std::uint64_t> CountWeightsOfSpan(const std::vector<Word>& basis, int length) {
    if (basis.size() > static_cast<std::size_t>(kMaxWalkBits)) {
        throw CodeError("a walk over 2^" + std::to_string(basis.size()) +
                        " words is beyond the 2^24 the core walks");
    }
    std::array<std::uint64_t, kMaxLength + 1> counts{};
    if (length <= Word128::kBits) {
        CountWeightsOfSpanIn<Word128>(basis, counts);
    } else {
        CountWeightsOfSpanIn<Word>(basis, counts);
    }
    return {counts.begin(), counts.begin() + length + 1};
}

std::vector<ExactCount> WeightDistributionOfCodewords(const LinearCode& code) {
    const std::vector<std::uint64_t> counts = CountWeightsOfSpan(code.generator(), code.length());
    return {counts.begin(), counts.end()};
}

namespace {

// A two's-complement integer of 192 bits: the MacWilliams sum of B_i * K_j(i) reaches
// 2^24 * 2^125 in its terms, beyond the compiler's 128 bits.
class Wide {
public:
    // += sign * magnitude * factor, magnitude < 2^127 and factor < 2^64.
    void AddProduct(bool negative, Uint128 magnitude, std::uint64_t factor) {
        const Uint128 low = static_cast<Uint128>(static_cast<std::uint64_t>(magnitude)) * factor;
        const Uint128 high = (magnitude >> 64) * factor;
        const Uint128 middle = (low >> 64) + static_cast<std::uint64_t>(high);
        std::uint64_t term[3] = {
            static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(middle),
            static_cast<std::uint64_t>(middle >> 64) + static_cast<std::uint64_t>(high >> 64)};
        if (negative) {  // -x = ~x + 1
            std::uint64_t carry = 1;
            for (std::uint64_t& limb : term) {
                limb = ~limb + carry;
                carry = carry != 0 && limb == 0 ? 1 : 0;
            }
        }
        std::uint64_t carry = 0;
        for (int l = 0; l < 3; ++l) {
            const Uint128 sum = static_cast<Uint128>(limbs_[l]) + term[l] + carry;
            limbs_[l] = static_cast<std::uint64_t>(sum);
            carry = static_cast<std::uint64_t>(sum >> 64);
        }
    }

    // The value divided by 2^shift (shift < 64), which must be exact, nonnegative and below 2^128.
    Uint128 ExactQuotient(int shift) const {
        const bool exact = (limbs_[0] & ((std::uint64_t{1} << shift) - 1)) == 0;
        const std::uint64_t top = shift == 0 ? limbs_[2] : limbs_[2] >> shift;
        if (!exact || top != 0) throw CodeError("the MacWilliams sum is not a count");
        const Uint128 value = static_cast<Uint128>(limbs_[1]) << 64 | limbs_[0];
        if (shift == 0) return value;
        return value >> shift | static_cast<Uint128>(limbs_[2]) << (128 - shift);
    }

private:
    std::uint64_t limbs_[3] = {0, 0, 0};
};

}  // namespace

std::vector<ExactCount> WeightDistributionFromDual(const LinearCode& code) {
    const int n = code.length();
    if (n > kMaxCountedLength) {
        throw CodeError("the weight distribution of a code of length " + std::to_string(n) +
                        " has counts beyond 2^128; the core counts codes of up to " +
                        std::to_string(kMaxCountedLength) + " positions");
    }
    const std::vector<std::uint64_t> dual = CountWeightsOfSpan(code.parityRows(), n);

    // C(a, b) for a, b <= n: at most C(128, 64) < 2^125.
    const auto size = static_cast<std::size_t>(n) + 1;
    std::vector<Uint128> binomial(size * size);
    const auto choose = [&](int a, int b) -> Uint128& {
        return binomial[static_cast<std::size_t>(a) * size + static_cast<std::size_t>(b)];
    };
    for (int a = 0; a <= n; ++a) {
        choose(a, 0) = 1;
        for (int b = 1; b <= a; ++b)
            choose(a, b) = choose(a - 1, b - 1) + (b < a ? choose(a - 1, b) : 0);
    }

    std::vector<ExactCount> a(size);
    for (int j = 0; j <= n; ++j) {
        Wide sum;
        for (int i = 0; i <= n; ++i) {
            if (dual[static_cast<std::size_t>(i)] == 0) continue;
            // K_j(i): every partial sum stays within C(n, j) in magnitude (Vandermonde).
            Int128 krawtchouk = 0;
            for (int s = 0; s <= i && s <= j; ++s) {
                if (j - s > n - i) continue;
                const auto term = static_cast<Int128>(choose(i, s) * choose(n - i, j - s));
                krawtchouk += s % 2 == 0 ? term : -term;
            }
            const bool negative = krawtchouk < 0;
            const Uint128 magnitude = static_cast<Uint128>(negative ? -krawtchouk : krawtchouk);
            sum.AddProduct(negative, magnitude, dual[static_cast<std::size_t>(i)]);
        }
        a[static_cast<std::size_t>(j)] = ToCount(sum.ExactQuotient(code.checkCount()));
    }
    return a;
}

std::vector<ExactCount> WeightDistribution(const LinearCode& code) {
    return code.dimension() <= code.checkCount() ? WeightDistributionOfCodewords(code)
                                                 : WeightDistributionFromDual(code);
}

// The distance of a code too long for its weight distribution. Two distinct patterns e1, e2 with
// one syndrome differ by a nonzero code block of weight at most wt(e1) + wt(e2), and the halves
// of a lightest code block are two such patterns: so d is the least wt(e1) + wt(e2) over the
// pairs of patterns that share a syndrome. The patterns are enumerated by weight w, each
// syndrome keeping the weight of the first that reached it. Once weight u is done with no shared
// syndrome, d > 2u; at weight u + 1 a pair then gives at least 2u + 1, so the first pair of
// exactly that ends the search, and any pair at all makes d the least found by the end of the
// weight. d <= r + 1, so the search ends by weight ceil((r + 1) / 2).
static int DistanceBySharedSyndromes(const LinearCode& code) {
    const ParityCheckMatrix& matrix = code.matrix();
    const int n = matrix.length();
    constexpr std::uint8_t kUnreached = 0xFF;
    std::vector<std::uint8_t> weightOf(matrix.syndromeCount(), kUnreached);
    weightOf[0] = 0;
    int best = n + 1;
    for (int w = 1; w <= n && best > n; ++w) {
        const int least = 2 * (w - 1) + 1;  // no shared syndrome below weight w
        bool done = false;
        ForEachCombination(n, w, [&](const std::vector<int>& indices) {
            if (done) return;
            std::uint32_t s = 0;
            for (const int i : indices) s ^= matrix.column(i);
            if (weightOf[s] == kUnreached) {
                weightOf[s] = static_cast<std::uint8_t>(w);
                return;
            }
            best = std::min(best, w + weightOf[s]);
            done = best <= std::max(least, w);
        });
        if (best <= n) break;
    }
    return best;
}

int MinimumDistance(const LinearCode& code) {
    if (code.length() > kMaxCountedLength) return DistanceBySharedSyndromes(code);
    const std::vector<ExactCount> a = WeightDistribution(code);
    for (std::size_t w = 1; w < a.size(); ++w) {
        if (a[w] != ExactCount{}) return static_cast<int>(w);
    }
    return 0;  // not reached: k >= 1 gives a nonzero code block
}

int CorrectableErrors(const LinearCode& code) { return (MinimumDistance(code) - 1) / 2; }

}  // namespace linearcode
