#include "blockcode/encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "literal_block_code.h"

namespace blockcode {
namespace {

CodeBits RandomData(std::mt19937& random) {
    CodeBits bits{};
    for (auto& b : bits) b = static_cast<std::uint8_t>(random() & 1);
    return bits;
}

TEST(Encoder, MatchesTheCheckEquationsAndIgnoresTheTailOfTheInput) {
    std::mt19937 random(3);
    for (int n = 0; n < 2000; ++n) {
        CodeBits bits = RandomData(random);
        CodeBits expected = bits;
        literal::EncodeBCH(expected);
        EncodeBCH(bits);
        ASSERT_EQ(TextFromBits(bits), TextFromBits(expected));
    }
}

TEST(Encoder, BlocksHaveEvenWeightAndAreMultiplesOfTheGenerator) {
    std::mt19937 random(5);
    for (int n = 0; n < 2000; ++n) {
        CodeBits bits = RandomData(random);
        EncodeBCH(bits);
        int ones = 0;
        std::uint32_t remainder = 0;  // c(x) mod g(x), entry 0 the x^30 coefficient
        for (int i = 0; i < 31; ++i) {
            ones += bits[i];
            remainder = (remainder << 1) | bits[i];
            if (remainder & 0x400) remainder ^= 0x769;
        }
        ones += bits[31];
        ASSERT_EQ(ones % 2, 0);
        ASSERT_EQ(remainder, 0u);
    }
}

// The window seeds each injection with the milliseconds since midnight. Replayed over a run of
// consecutive clock values, every injection toggles one entry, never entry 31 (position 1), and
// the 31 others are hit as often as a uniform draw would hit them.
TEST(Encoder, InjectionOverManyClockValuesIsUniformOnTheFirst31Entries) {
    constexpr int kDraws = 31 * 2000;
    std::vector<int> hits(32, 0);
    for (std::uint32_t millis = 36'000'000; millis < 36'000'000 + kDraws; ++millis) {
        CodeBits bits{};
        InjectError(bits, millis);
        int toggled = 0;
        for (int i = 0; i < 32; ++i) {
            toggled += bits[i];
            hits[i] += bits[i];
        }
        ASSERT_EQ(toggled, 1) << millis;
    }
    EXPECT_EQ(hits[31], 0);
    // Chi-square over 31 cells (30 degrees of freedom): above 59.7 one time in a thousand.
    const double expected = kDraws / 31.0;
    double chiSquare = 0;
    for (int i = 0; i < 31; ++i)
        chiSquare += (hits[i] - expected) * (hits[i] - expected) / expected;
    EXPECT_LT(chiSquare, 59.7);
    for (int i = 0; i < 31; ++i) EXPECT_GT(hits[i], 0) << i;
}

TEST(Encoder, InjectionWithTheSameSeedHitsTheSameEntry) {
    CodeBits first{}, second{};
    InjectError(first, 12345);
    InjectError(second, 12345);
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace blockcode
