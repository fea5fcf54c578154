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
    const NarrowCount all = NarrowCount() - 1;  // 2^192 - 1
    EXPECT_EQ(all.ToDecimal(), "6277101735386680763835789423207666416102355444464034512895");
    EXPECT_EQ(NarrowCount::FromDecimal(all.ToDecimal()), all);
    EXPECT_EQ(all + 1, NarrowCount());
    EXPECT_EQ(Count(all) + 1, Count(1) << 192);  // widened, not wrapped
    const Count wide = Count() - 1;              // 2^1088 - 1
    EXPECT_EQ(Count::FromDecimal(wide.ToDecimal()), wide);
    EXPECT_EQ(((wide >> 1000) + 1).ToDecimal(), "309485009821345068724781056");  // 2^88
}

TEST(Count, ArithmeticCarriesAcrossLimbs) {
    const Count low = Count(~std::uint64_t{0});  // 2^64 - 1
    EXPECT_EQ(low + 1, Count(1) << 64);
    EXPECT_EQ((Count(1) << 128) - 1, ((Count(1) << 64) - 1) * 1 + (low << 64));
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1.
    EXPECT_EQ(low * ~std::uint64_t{0}, (Count(1) << 128) - (Count(1) << 65) + 1);
    EXPECT_EQ(((Count(1) << 130) + 5) >> 129, Count(2));
    // The top bit survives, the one above does not.
    EXPECT_EQ((NarrowCount(3) << 191) >> 191, NarrowCount(1));
    EXPECT_EQ((Count(3) << 1087) >> 1087, Count(1));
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
    EXPECT_THROW(
        NarrowCount::FromDecimal("6277101735386680763835789423207666416102355444464034512896"),
        std::invalid_argument);  // 2^192
    EXPECT_THROW(Count::FromDecimal((Count(1) << 1087).ToDecimal() + "0"),
                 std::invalid_argument);  // 10 * 2^1087 > 2^1088
}

TEST(Count, BinomialsUpToLength1024) {
    EXPECT_EQ(Binomial(32, 2), Count(496));
    EXPECT_EQ(Binomial(5, 6), Count());
    EXPECT_EQ(Binomial(5, -1), Count());
    EXPECT_EQ(Binomial(128, 0), Count(1));
    EXPECT_EQ(Binomial(128, 64).ToDecimal(), "23951146041928082866135587776380551750");
    // Row sums: the 2^128 patterns of length 128.
    Count sum;
    for (int k = 0; k <= 128; ++k) sum += Binomial(128, k);
    EXPECT_EQ(sum, Count(1) << 128);
    // And of length 1024, whose middle binomial is near 2^1018.
    sum = 0;
    for (int k = 0; k <= 1024; ++k) sum += Binomial(1024, k);
    EXPECT_EQ(sum, Count(1) << 1024);
    EXPECT_GT(Binomial(1024, 512), Count(1) << 1017);
    EXPECT_EQ(Binomial(1024, 512) * 512, Binomial(1024, 511) * 513);
}

}  // namespace
}  // namespace analysis
