// Weight distributions against the published ones, the two walks against each other, and the
// MacWilliams sums where they outgrow 128 bits.
#include "linearcode/weight_distribution.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <vector>

#include "linearcode/code_error.h"
#include "linearcode/code_presets.h"

namespace linearcode {
namespace {

// The distribution as {weight: count} for the nonzero counts.
std::map<int, ExactCount> Nonzero(const std::vector<ExactCount>& a) {
    std::map<int, ExactCount> counts;
    for (std::size_t w = 0; w < a.size(); ++w) {
        if (a[w] != ExactCount{}) counts[static_cast<int>(w)] = a[w];
    }
    return counts;
}

TEST(WeightDistribution, EqualsThePublishedOnes) {
    using Counts = std::map<int, ExactCount>;
    EXPECT_EQ(Nonzero(WeightDistribution(MakePreset("hamming-7-4"))),
              (Counts{{0, 1}, {3, 7}, {4, 7}, {7, 1}}));
    EXPECT_EQ(Nonzero(WeightDistribution(MakePreset("hamming-8-4"))),
              (Counts{{0, 1}, {4, 14}, {8, 1}}));
    EXPECT_EQ(
        Nonzero(WeightDistribution(MakePreset("golay-23-12"))),
        (Counts{
            {0, 1}, {7, 253}, {8, 506}, {11, 1288}, {12, 1288}, {15, 506}, {16, 253}, {23, 1}}));
    EXPECT_EQ(Nonzero(WeightDistribution(MakePreset("golay-24-12"))),
              (Counts{{0, 1}, {8, 759}, {12, 2576}, {16, 759}, {24, 1}}));
}

TEST(WeightDistribution, GivesTheMinimumDistanceOfEveryPreset) {
    const std::map<std::string, int> distance = {
        {"bch-32-21", 6},   {"hamming-7-4", 3}, {"hamming-8-4", 4},   {"golay-23-12", 7},
        {"golay-24-12", 8}, {"bch-15-7", 5},    {"bch-63-51", 5},     {"hsiao-22-16", 4},
        {"hsiao-39-32", 4}, {"hsiao-72-64", 4}, {"hsiao-137-128", 4}, {"hsiao-266-256", 4},
        {"bch-127-113", 5}, {"bch-255-239", 5}, {"bch-511-493", 5},   {"bch-1023-1003", 5}};
    for (const auto& [name, d] : distance) {
        const LinearCode code = MakePreset(name);
        EXPECT_EQ(MinimumDistance(code), d) << name;
        EXPECT_EQ(CorrectableErrors(code), (d - 1) / 2) << name;
    }
}

// The duals of the double-error-correcting BCH codes of length n = 2^m - 1 have the published
// weights: for odd m, 2^(m-1) and 2^(m-1) +- 2^((m-1)/2), with n (2^(m-1) + 1) and
// n (2^(m-2) -+ 2^((m-3)/2)) words; for even m five weights 2^(m-1), 2^(m-1) +- 2^(m/2 - 1),
// 2^(m-1) +- 2^(m/2), their numbers fixed by the first moments of a dual of distance 5. Counted
// here by brute force over the 2^r sums of the rows. For (127, 113), whose counts fit, the
// MacWilliams sum from them gives the code's published low weights.
TEST(WeightDistribution, TheWideBchPresetsHaveThePublishedDualWeights) {
    const std::map<std::string, std::map<int, std::uint64_t>> published = {
        {"bch-127-113", {{56, 4572}, {64, 8255}, {72, 3556}}},
        {"bch-255-239", {{112, 3060}, {120, 23120}, {128, 16575}, {136, 20400}, {144, 2380}}},
        {"bch-511-493", {{240, 69496}, {256, 131327}, {272, 61320}}},
        {"bch-1023-1003",
         {{480, 46376}, {496, 360096}, {512, 262911}, {528, 338272}, {544, 40920}}}};
    for (const auto& [name, weights] : published) {
        const LinearCode code = MakePreset(name);
        const std::vector<Word>& rows = code.parityRows();
        std::map<int, std::uint64_t> counted;
        Word sum;
        for (std::uint64_t i = 1; i < code.syndromeCount(); ++i) {
            sum ^= rows[static_cast<std::size_t>(std::countr_zero(i))];
            ++counted[sum.popcount()];
        }
        EXPECT_EQ(counted, weights) << name;
    }
    const std::vector<ExactCount> a = WeightDistribution(MakePreset("bch-127-113"));
    EXPECT_EQ(a[5], ExactCount{16002});
    EXPECT_EQ(a[6], ExactCount{325374});
    EXPECT_EQ(a[7], ExactCount{5455539});
    EXPECT_THROW(WeightDistribution(MakePreset("bch-255-239")), CodeError);
}

TEST(WeightDistribution, TheCodeWalkAndTheMacWilliamsSumAgree) {
    for (const char* name : {"hamming-7-4", "hamming-8-4", "bch-15-7", "golay-23-12", "golay-24-12",
                             "hsiao-22-16", "bch-32-21"}) {
        const LinearCode code = MakePreset(name);
        EXPECT_EQ(WeightDistributionOfCodewords(code), WeightDistributionFromDual(code)) << name;
    }
    // Beyond 2^24 code blocks only the dual walk runs.
    EXPECT_THROW(WeightDistributionOfCodewords(MakePreset("hsiao-39-32")), CodeError);
}

TEST(WeightDistribution, StaysExactWhereTheCountsNeedAll128Bits) {
    // g = x + 1, length 127, extended: the even-weight words of length 127 and a parity bit that
    // is always 0. A_j = C(127, j) for even j, up to C(127, 64) > 2^123, and 2^126 in all; the
    // MacWilliams terms reach 2^2 * C(128, 64).
    const LinearCode code = MakeCode("poly:0x3,127,+parity");
    ASSERT_EQ(code.length(), 128);
    ASSERT_EQ(code.dimension(), 126);
    const std::vector<ExactCount> a = WeightDistribution(code);

    std::vector<ExactCount> binomial(128);  // row 127 of Pascal's triangle
    binomial[0] = 1;
    for (int row = 1; row <= 127; ++row) {
        for (int j = row; j >= 1; --j)
            binomial[static_cast<std::size_t>(j)] =
                binomial[static_cast<std::size_t>(j)] + binomial[static_cast<std::size_t>(j - 1)];
    }
    ExactCount total;
    for (int j = 0; j <= 128; ++j) {
        const ExactCount expected =
            j % 2 == 0 && j <= 127 ? binomial[static_cast<std::size_t>(j)] : ExactCount{};
        EXPECT_EQ(a[static_cast<std::size_t>(j)], expected) << j;
        total = total + a[static_cast<std::size_t>(j)];
    }
    EXPECT_EQ(total, ExactCount(std::uint64_t{1} << 62, 0));
    EXPECT_EQ(total.decimal(), "85070591730234615865843651857942052864");
    EXPECT_EQ(a[64].decimal(), "11975573020964041433067793888190275875");  // C(127, 64)
    EXPECT_EQ(MinimumDistance(code), 2);
}

}  // namespace
}  // namespace linearcode
