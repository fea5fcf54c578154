// Count against decimal texts worked out independently: powers of two, carries across limbs,
// wrap-around, and the binomials the survey's totals rest on.
#include "analysis/count.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace analysis {
namespace {

TEST(Count, DecimalTextOfPowersOfTwoAndLimbBoundaries) {
    EXPECT_EQ(Count().ToDecimal(), "0");
    EXPECT_EQ(Count(1000000000).ToDecimal(), "1000000000");  // a whole chunk of nine digits
    EXPECT_EQ((Count(1) << 64).ToDecimal(), "18446744073709551616");
    EXPECT_EQ((Count(1) << 128).ToDecimal(), "340282366920938463463374607431768211456");
    EXPECT_EQ((Count(1) << 160).ToDecimal(), "1461501637330902918203684832716283019655932542976");
    const Count all = Count() - 1;  // 2^192 - 1
    EXPECT_EQ(all.ToDecimal(), "6277101735386680763835789423207666416102355444464034512895");
    EXPECT_EQ(Count::FromDecimal(all.ToDecimal()), all);
    EXPECT_EQ(all + 1, Count());
}

TEST(Count, ArithmeticCarriesAcrossLimbs) {
    const Count low = Count(~std::uint64_t{0});  // 2^64 - 1
    EXPECT_EQ(low + 1, Count(1) << 64);
    EXPECT_EQ((Count(1) << 128) - 1, ((Count(1) << 64) - 1) * 1 + (low << 64));
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1.
    EXPECT_EQ(low * ~std::uint64_t{0}, (Count(1) << 128) - (Count(1) << 65) + 1);
    EXPECT_EQ(((Count(1) << 130) + 5) >> 129, Count(2));
    EXPECT_EQ((Count(3) << 191) >> 191, Count(1));  // the top bit survives, the one above does not
    EXPECT_LT(Count(1) << 127, Count(1) << 128);
    EXPECT_GT((Count(1) << 64) + 0, low);
    EXPECT_TRUE(((Count(1) << 64) >> 64).fitsUint64());
    EXPECT_FALSE((Count(1) << 64).fitsUint64());
    // A sum with a negative term on the way comes out exact when its value is nonnegative.
    EXPECT_EQ(Count(5) - Count(9) + Count(7), Count(3));
    EXPECT_EQ(static_cast<double>((Count(3) << 100).ToLongDouble()), 0x3p100);
}

TEST(Count, FromDecimalRefusesWhatItCannotHold) {
    EXPECT_EQ(Count::FromDecimal("18446744073709551616"), Count(1) << 64);
    EXPECT_THROW(Count::FromDecimal(""), std::invalid_argument);
    EXPECT_THROW(Count::FromDecimal("12a"), std::invalid_argument);
    EXPECT_THROW(Count::FromDecimal("-1"), std::invalid_argument);
    EXPECT_THROW(Count::FromDecimal("6277101735386680763835789423207666416102355444464034512896"),
                 std::invalid_argument);  // 2^192
}

TEST(Count, BinomialsUpToLength128) {
    EXPECT_EQ(Binomial(32, 2), Count(496));
    EXPECT_EQ(Binomial(5, 6), Count());
    EXPECT_EQ(Binomial(5, -1), Count());
    EXPECT_EQ(Binomial(128, 0), Count(1));
    EXPECT_EQ(Binomial(128, 64).ToDecimal(), "23951146041928082866135587776380551750");
    // Row sums: the 2^128 patterns of length 128.
    Count sum;
    for (int k = 0; k <= 128; ++k) sum += Binomial(128, k);
    EXPECT_EQ(sum, Count(1) << 128);
}

}  // namespace
}  // namespace analysis
