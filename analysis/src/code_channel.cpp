// Exact rates of any code as sums of nonnegative terms; the reasoning is in code_channel.h.
#include "analysis/code_channel.h"

#include <cmath>
#include <numbers>

namespace analysis {
namespace {

// sum over w of (cases[w] / 2^m) p^w (1 - p)^(n - w).
template <typename CasesOf>
double SumOverWeights(const CodeSurvey& survey, double p, CasesOf casesOf) {
    const int n = survey.length;
    const long double logP = std::log(static_cast<long double>(p));
    const long double logQ = std::log1p(-static_cast<long double>(p));
    // The survey scales both decoders' counts to the same 2^m cases per pattern, so one divisor
    // serves either of them, even where their own coset dimensions differ.
    const long double logCasesPerPattern = survey.caseDimension * std::numbers::ln2_v<long double>;
    long double sum = 0;
    for (int w = 0; w <= n; ++w) {
        const Count cases = casesOf(survey.byWeight[w]);
        // A weight without cases adds nothing, and skipping it keeps the logarithm of 0 out of the
        // sum.
        if (cases.isZero()) continue;
        // p = 0 or p = 1 leaves only the weight whose other factor is 0^0 = 1.
        if ((p == 0 && w != 0) || (p == 1 && w != n)) continue;
        // Count and powers meet only as logarithms, since for long codes the count can be huge
        // while p^w is tiny. The guards at w = 0 and w = n avoid 0 times minus infinity, which is
        // NaN.
        const long double logTerm = std::log(cases.ToLongDouble()) - logCasesPerPattern +
                                    (w == 0 ? 0 : w * logP) + (w == n ? 0 : (n - w) * logQ);
        sum += std::exp(logTerm);
    }
    return static_cast<double>(sum);
}

ErrorRates RatesOf(const CodeSurvey& survey, double p, CodeOutcomeCounts CodeSurveyRow::*decoder) {
    ErrorRates rates;
    rates.frame = SumOverWeights(
        survey, p, [decoder](const CodeSurveyRow& row) { return (row.*decoder).frameErrors(); });
    // The sum is the expected number of wrong data bits in a block; dividing by the code's
    // dimension gives the rate per data bit.
    rates.bit = SumOverWeights(
                    survey, p,
                    [decoder](const CodeSurveyRow& row) { return (row.*decoder).dataBitErrors; }) /
                survey.dimension;
    rates.miscorrected = SumOverWeights(
        survey, p, [decoder](const CodeSurveyRow& row) { return (row.*decoder).miscorrected; });
    return rates;
}

// The frame rate is 1 - (1 - p)^k, written with expm1 and log1p so that a small p is not lost in
// rounding. Nothing can be flagged here, so frame and miscorrected rates are equal.
ErrorRates UncodedRatesAt(int dataBits, double p) {
    ErrorRates rates;
    rates.frame = -std::expm1(dataBits * std::log1p(-p));
    rates.bit = p;
    rates.miscorrected = rates.frame;
    return rates;
}

}  // namespace

double CodeRateOf(const CodeSurvey& survey) {
    // The cast comes before the division, which in integers would give 0 for any code with check
    // bits.
    return static_cast<double>(survey.dimension) / survey.length;
}

ChannelRates ExactCodeRatesAt(const CodeSurvey& survey, double crossover) {
    ChannelRates rates;
    rates.crossover = crossover;
    rates.uncodedCrossover = crossover;
    rates.reference = RatesOf(survey, crossover, &CodeSurveyRow::reference);
    rates.underTest = RatesOf(survey, crossover, &CodeSurveyRow::underTest);
    rates.uncoded = UncodedRatesAt(survey.dimension, crossover);
    return rates;
}

ChannelRates ExactCodeRatesAtEbN0(const CodeSurvey& survey, double ebN0Db) {
    // Coded bits are sent at the code's own rate: 64 data bits in 72 positions leave each channel
    // bit 8/9 of a data bit's energy.
    ChannelRates rates = ExactCodeRatesAt(survey, CrossoverOfEbN0(ebN0Db, CodeRateOf(survey)));
    rates.uncodedCrossover = CrossoverOfEbN0(ebN0Db, 1);
    // The uncoded rates need no survey, so they are recomputed alone at the rate 1 crossover,
    // replacing those taken at the coded one.
    rates.uncoded = UncodedRatesAt(survey.dimension, rates.uncodedCrossover);
    return rates;
}

}  // namespace analysis
