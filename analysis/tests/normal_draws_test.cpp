// The Gaussian samples' normal draws: a standard normal by its moments and tail frequencies, the
// tail beyond the ziggurat's base drawn to its depth (not cut short), and the same numbers from
// the same seed and stream.
#include "normal_draws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/channel.h"

namespace analysis {
namespace {

// Counts within 5 standard deviations of a binomial's mean: a correct generator does not fail.
void ExpectCount(std::uint64_t count, double trials, double probability, const char* what) {
    const double mean = trials * probability;
    const double band = 5 * std::sqrt(mean * (1 - probability)) + 1;
    EXPECT_NEAR(static_cast<double>(count), mean, band) << what;
}

TEST(NormalDraws, HaveTheMomentsAndTailsOfAStandardNormal) {
    NormalDraws normals(3, 1);
    constexpr std::size_t kBatches = 512;
    std::vector<double> batch(NormalDraws::kBatch - 5);  // not a whole number of steps
    double sum = 0, squares = 0;
    std::uint64_t beyond[4] = {};
    const double edges[4] = {1, 2, 3, 4};
    std::uint64_t negative = 0;
    for (std::size_t b = 0; b < kBatches; ++b) {
        normals.Draw(batch.data(), batch.size());
        for (const double x : batch) {
            sum += x;
            squares += x * x;
            negative += x < 0 ? 1 : 0;
            for (int e = 0; e < 4; ++e) beyond[e] += std::abs(x) > edges[e] ? 1 : 0;
        }
    }
    const double n = static_cast<double>(kBatches * batch.size());
    EXPECT_NEAR(sum / n, 0, 5 / std::sqrt(n));
    EXPECT_NEAR(squares / n, 1, 5 * std::sqrt(2 / n));
    ExpectCount(negative, n, 0.5, "negative");
    for (int e = 0; e < 4; ++e) ExpectCount(beyond[e], n, 2 * NormalTail(edges[e]), "beyond");
}

// Past 5.8 sigma, where a float Box-Muller stops, the tail keeps its share:
// P(X > 5.8 | X > r) = Q(5.8) / Q(r), some 54 in 2^21 draws.
TEST(NormalDraws, TheTailGoesOnPastFiveSigma) {
    Xoshiro256 random(9, 0);
    constexpr double kDraws = 1 << 21;
    std::uint64_t past = 0;
    double least = INFINITY;
    for (int i = 0; i < static_cast<int>(kDraws); ++i) {
        const double x = DrawNormalTail(random);
        least = std::min(least, x);
        past += x > 5.8 ? 1 : 0;
    }
    EXPECT_GE(least, kZigguratR);
    ExpectCount(past, kDraws, NormalTail(5.8) / NormalTail(kZigguratR), "past 5.8");
}

TEST(NormalDraws, TheSameSeedAndStreamGiveTheSameNumbers) {
    std::vector<double> a(1000), b(1000), c(1000);
    NormalDraws(5, 2).Draw(a.data(), a.size());
    NormalDraws(5, 2).Draw(b.data(), b.size());
    NormalDraws(5, 3).Draw(c.data(), c.size());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

}  // namespace
}  // namespace analysis
