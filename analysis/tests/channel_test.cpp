// The exact rates: their small-p asymptotics from the code's correcting power, the ends of the
// range, the uncoded formulas and the Gaussian tail far out.
#include "analysis/channel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/weight_survey.h"
#include "test_matrices.h"

namespace analysis {
namespace {

const CodeSurvey& ReferenceSurvey() {
    static const CodeSurvey survey =
        SurveyWeightsAndBursts(MakeDecoderPair(testmatrices::ReferenceMatrix()));
    return survey;
}

TEST(ExactRates, SmallCrossoverFollowsTheLowestUncorrectedWeight) {
    const CodeSurvey& survey = ReferenceSurvey();
    const auto miscorrected4 =
        static_cast<double>(survey.byWeight[4].reference.miscorrected.ToLongDouble());
    ASSERT_GT(miscorrected4, 0);
    for (const double p : {1e-5, 1e-8, 1e-12, 1e-30}) {
        // Relative: the next weight's share, and the rounding of the sum.
        const auto near = [p](double factor) { return factor * p + 1e-12; };
        const ChannelRates rates = ExactRatesAt(survey, p);
        // Reference: every single and double error corrected, every triple flagged, each
        // delivering its data bits as received: 4960 * 3 * 21/32 wrong data bits in all.
        EXPECT_NEAR(rates.reference.frame / std::pow(p, 3), 4960, 4960 * near(40)) << p;
        EXPECT_NEAR(rates.reference.bit / std::pow(p, 3), 465, 465 * near(300)) << p;
        EXPECT_NEAR(rates.reference.miscorrected / std::pow(p, 4), miscorrected4,
                    miscorrected4 * near(40))
            << p;
        // Under test with the reference matrix: the single error at position 32 (a data bit)
        // is left in place, and flagged.
        EXPECT_NEAR(rates.underTest.frame / p, 1, near(6000)) << p;
        EXPECT_NEAR(rates.underTest.bit * 21 / p, 1, near(12000)) << p;
        // Uncoded: 1 - (1 - p)^21 without cancellation.
        EXPECT_NEAR(rates.uncoded.frame / p, 21, 21 * near(11)) << p;
        EXPECT_EQ(rates.uncoded.bit, p);
    }
}

TEST(ExactRates, EndsOfTheRange) {
    const CodeSurvey& survey = ReferenceSurvey();
    const ChannelRates clean = ExactRatesAt(survey, 0);
    for (const ErrorRates& r : {clean.reference, clean.underTest, clean.uncoded}) {
        EXPECT_EQ(r.frame, 0);
        EXPECT_EQ(r.bit, 0);
        EXPECT_EQ(r.miscorrected, 0);
    }
    // At p = 1/2 every received block is equally likely: only the 529 blocks within distance
    // 2 of the sent one come out right.
    const ChannelRates noise = ExactRatesAt(survey, 0.5);
    EXPECT_DOUBLE_EQ(noise.reference.frame, 1 - 529 / 0x1p32);
    EXPECT_DOUBLE_EQ(noise.uncoded.frame, 1 - 0x1p-21);
    EXPECT_EQ(noise.uncoded.bit, 0.5);
}

TEST(ExactRates, GaussianTailWithoutCancellation) {
    // 2 R Eb/N0 = x^2 puts the crossover at Q(x).
    const auto ebN0DbOf = [](double x) { return 10 * std::log10(x * x / (2 * kCodeRate)); };
    const struct {
        double x, q;
    } tails[] = {{1, 0.15865525393145705}, {5, 2.866515718791939e-7}, {10, 7.61985302416052e-24}};
    for (const auto& [x, q] : tails) {
        EXPECT_NEAR(CrossoverOfEbN0(ebN0DbOf(x)) / q, 1, 1e-12) << x;
    }
}

}  // namespace
}  // namespace analysis
