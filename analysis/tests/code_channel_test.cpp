// The exact rates of any code: equal to the bench's on the (32,21) code, and the perfect Golay
// code's frame error rate from its binomial tail.
#include "analysis/code_channel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/bench_table_decoders.h"
#include "analysis/weight_survey.h"
#include "code_test_decoders.h"
#include "test_matrices.h"

namespace analysis {
namespace {

using namespace codetests;

void ExpectSameRates(const ErrorRates& core, const ErrorRates& bench, const std::string& what) {
    EXPECT_DOUBLE_EQ(core.frame, bench.frame) << what;
    EXPECT_DOUBLE_EQ(core.bit, bench.bit) << what;
    EXPECT_DOUBLE_EQ(core.miscorrected, bench.miscorrected) << what;
}

TEST(ExactCodeRates, EqualTheBenchsOnThe32_21Code) {
    for (const ParityMatrix& matrix :
         {testmatrices::ReferenceMatrix(), testmatrices::SwappedMatrix()}) {
        const DecoderPair pair = MakeDecoderPair(matrix);
        const CodeSurvey bench = SurveyWeightsAndBursts(pair);
        const TableDecoder reference = TableDecoderOf(pair.reference);
        linearcode::CodeDescription description;
        for (int j = 0; j < 21; ++j) description.dataIndices.push_back(j);
        const CodeSurvey core = SurveyCode(linearcode::LinearCode(reference.matrix(), description),
                                           reference, TableDecoderOf(pair.underTest));
        EXPECT_DOUBLE_EQ(CodeRateOf(core), kCodeRate);
        for (const double p : {0.0, 1e-9, 1e-4, 0.01, 0.5, 1.0}) {
            const ChannelRates a = ExactCodeRatesAt(core, p), b = ExactRatesAt(bench, p);
            const std::string at = "p = " + std::to_string(p);
            ExpectSameRates(a.reference, b.reference, "reference, " + at);
            ExpectSameRates(a.underTest, b.underTest, "under test, " + at);
            ExpectSameRates(a.uncoded, b.uncoded, "uncoded, " + at);
        }
        for (const double snr : {-2.0, 4.0, 10.0}) {
            const ChannelRates a = ExactCodeRatesAtEbN0(core, snr),
                               b = ExactRatesAtEbN0(bench, snr);
            const std::string at = "Eb/N0 = " + std::to_string(snr);
            EXPECT_DOUBLE_EQ(a.crossover, b.crossover) << at;
            EXPECT_DOUBLE_EQ(a.uncodedCrossover, b.uncodedCrossover) << at;
            ExpectSameRates(a.underTest, b.underTest, "under test, " + at);
            ExpectSameRates(a.uncoded, b.uncoded, "uncoded, " + at);
        }
    }
}

TEST(ExactCodeRates, ThePerfectGolayCodeFailsExactlyBeyondThreeErrors) {
    const LinearCode code = linearcode::MakePreset("golay-23-12");
    const CodeSurvey survey = SurveyCode(code, linearcode::BuildBoundedDistanceDecoder(code),
                                         RomDecoderOf(code.matrix(), 3));
    for (const double p : {1e-3, 0.05, 0.3}) {
        double within = 0;  // the patterns of weight <= 3, every one corrected
        for (int w = 0; w <= 3; ++w)
            within += Binomial(23, w).ToLongDouble() * std::pow(p, w) * std::pow(1 - p, 23 - w);
        const ChannelRates rates = ExactCodeRatesAt(survey, p);
        EXPECT_NEAR(rates.reference.frame, 1 - within, 1e-12) << p;
        EXPECT_EQ(rates.reference.frame, rates.reference.miscorrected) << p;  // nothing flagged
        EXPECT_EQ(rates.underTest.frame, rates.reference.frame) << p;
        EXPECT_NEAR(rates.uncoded.frame, 1 - std::pow(1 - p, 12), 1e-12) << p;
    }
    // At small p the frame errors are the patterns of weight 4: C(23, 4) p^4.
    EXPECT_NEAR(ExactCodeRatesAt(survey, 1e-9).reference.frame / 1e-36, 8855, 1e-3);
    EXPECT_DOUBLE_EQ(ExactCodeRatesAtEbN0(survey, 5).crossover, CrossoverOfEbN0(5, 12.0 / 23));
}

}  // namespace
}  // namespace analysis
