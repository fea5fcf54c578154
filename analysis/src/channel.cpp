// Exact rates as sums of nonnegative terms (exact_rates.h); the reasoning is in channel.h.
#include "analysis/channel.h"

#include <cmath>
#include <numbers>

#include "exact_rates.h"

namespace analysis {
namespace {

// The cases of weight w of one decoder of the bench's survey.
auto CasesOf(const WeightSurvey& survey) {
    return [&survey](int w, bool underTest) {
        const SurveyRow& row = survey.byWeight[static_cast<std::size_t>(w)];
        const OutcomeCounts& counts = underTest ? row.underTest : row.reference;
        return exact::WeightCases{static_cast<long double>(counts.flagged + counts.miscorrected),
                                  static_cast<long double>(counts.dataBitErrors),
                                  static_cast<long double>(counts.miscorrected)};
    };
}

}  // namespace

ChannelRates ExactRatesAt(const WeightSurvey& survey, double crossover) {
    return exact::RatesAt(kPositions, blockcode::kDataBits, survey.codeSyndromeDimension, crossover,
                          CasesOf(survey));
}

double NormalTail(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }

double CrossoverOfEbN0(double ebN0Db, double rate) {
    const double ebN0 = std::pow(10.0, ebN0Db / 10.0);
    return NormalTail(std::sqrt(2 * rate * ebN0));
}

ChannelRates ExactRatesAtEbN0(const WeightSurvey& survey, double ebN0Db) {
    return exact::RatesAtEbN0(kPositions, blockcode::kDataBits, survey.codeSyndromeDimension,
                              ebN0Db, CasesOf(survey));
}

}  // namespace analysis
