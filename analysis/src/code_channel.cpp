// Exact rates of any code as sums of nonnegative terms (exact_rates.h); the reasoning is in
// code_channel.h.
#include "analysis/code_channel.h"

#include "exact_rates.h"

namespace analysis {
namespace {

// The cases of weight w of one decoder of the survey, converted from their exact counts.
auto CasesOf(const CodeSurvey& survey) {
    return [&survey](int w, bool underTest) {
        const CodeSurveyRow& row = survey.byWeight[static_cast<std::size_t>(w)];
        const CodeOutcomeCounts& counts = underTest ? row.underTest : row.reference;
        return exact::WeightCases{counts.frameErrors().ToLongDouble(),
                                  counts.dataBitErrors.ToLongDouble(),
                                  counts.miscorrected.ToLongDouble()};
    };
}

}  // namespace

double CodeRateOf(const CodeSurvey& survey) {
    // The cast comes before the division, which in integers would give 0 for any code with check
    // bits.
    return static_cast<double>(survey.dimension) / survey.length;
}

ChannelRates ExactCodeRatesAt(const CodeSurvey& survey, double crossover) {
    return exact::RatesAt(survey.length, survey.dimension, survey.caseDimension, crossover,
                          CasesOf(survey));
}

ChannelRates ExactCodeRatesAtEbN0(const CodeSurvey& survey, double ebN0Db) {
    return exact::RatesAtEbN0(survey.length, survey.dimension, survey.caseDimension, ebN0Db,
                              CasesOf(survey));
}

}  // namespace analysis
