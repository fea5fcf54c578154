// Exact rates as sums of nonnegative terms; the reasoning is in channel.h.
#include "analysis/channel.h"

#include <cmath>
#include <numbers>

namespace analysis {
namespace {

// sum over w of (cases[w] / 2^k) p^w (1 - p)^(32 - w).
template <typename CasesOf>
double SumOverWeights(const WeightSurvey& survey, double p, CasesOf casesOf) {
    // At p = 0 this is minus infinity, as logQ is at p = 1. Neither is ever used then, because the
    // loop keeps only the weight whose term leaves that factor out.
    const long double logP = std::log(static_cast<long double>(p));
    const long double logQ = std::log1p(-static_cast<long double>(p));
    const long double logCasesPerPattern =
        survey.codeSyndromeDimension * std::numbers::ln2_v<long double>;
    long double sum = 0;
    for (int w = 0; w < kWeightCount; ++w) {
        const std::uint64_t cases = casesOf(survey.byWeight[w]);
        if (cases == 0) continue;
        // p = 0 or p = 1 leaves only the weight whose other factor is 0^0 = 1.
        if ((p == 0 && w != 0) || (p == 1 && w != kPositions)) continue;
        // The term is built from logarithms so that a large count and a tiny power are never
        // formed separately. The two guards matter at the ends: 0 times minus infinity would be
        // NaN, not 0.
        const long double logTerm = std::log(static_cast<long double>(cases)) - logCasesPerPattern +
                                    (w == 0 ? 0 : w * logP) +
                                    (w == kPositions ? 0 : (kPositions - w) * logQ);
        sum += std::exp(logTerm);
    }
    return static_cast<double>(sum);
}

// The member pointer selects which decoder's column of the survey is summed, so both decoders go
// through the same arithmetic.
ErrorRates RatesOf(const WeightSurvey& survey, double p, OutcomeCounts SurveyRow::*decoder) {
    ErrorRates rates;
    rates.frame = SumOverWeights(survey, p, [decoder](const SurveyRow& row) {
        return (row.*decoder).flagged + (row.*decoder).miscorrected;
    });
    // dataBitErrors counts wrong bits, not blocks, so the sum is the expected number of wrong data
    // bits per block, and the division makes it a rate per bit.
    rates.bit =
        SumOverWeights(survey, p,
                       [decoder](const SurveyRow& row) { return (row.*decoder).dataBitErrors; }) /
        blockcode::kDataBits;
    rates.miscorrected = SumOverWeights(
        survey, p, [decoder](const SurveyRow& row) { return (row.*decoder).miscorrected; });
    return rates;
}

}  // namespace

ChannelRates ExactRatesAt(const WeightSurvey& survey, double crossover) {
    ChannelRates rates;
    rates.crossover = crossover;
    rates.uncodedCrossover = crossover;
    rates.reference = RatesOf(survey, crossover, &SurveyRow::reference);
    rates.underTest = RatesOf(survey, crossover, &SurveyRow::underTest);
    // This is 1 - (1 - p)^k. For p = 1e-20 the plain form would round 1 - p to 1 and give 0, where
    // this gives about k p.
    rates.uncoded.frame = -std::expm1(blockcode::kDataBits * std::log1p(-crossover));
    rates.uncoded.bit = crossover;
    // Without check bits nothing can be flagged, so a wrong block always passes unnoticed.
    rates.uncoded.miscorrected = rates.uncoded.frame;
    return rates;
}

double NormalTail(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }

// A channel bit carries only the fraction rate of a data bit's energy. At 0 dB and rate 1 the
// argument is sqrt(2), for a crossover of about 0.079.
double CrossoverOfEbN0(double ebN0Db, double rate) {
    const double ebN0 = std::pow(10.0, ebN0Db / 10.0);
    return NormalTail(std::sqrt(2 * rate * ebN0));
}

ChannelRates ExactRatesAtEbN0(const WeightSurvey& survey, double ebN0Db) {
    ChannelRates rates = ExactRatesAt(survey, CrossoverOfEbN0(ebN0Db));
    rates.uncodedCrossover = CrossoverOfEbN0(ebN0Db, 1);
    // Uncoded bits carry the full energy, so they see the rate 1 crossover; only the uncoded part
    // of this second result is kept.
    rates.uncoded = ExactRatesAt(survey, rates.uncodedCrossover).uncoded;
    return rates;
}

}  // namespace analysis
