// Exact rates as sums of nonnegative terms; the reasoning is in channel.h.
#include "analysis/channel.h"

#include <cmath>
#include <numbers>

#include "analysis/code_channel.h"

namespace analysis {

ChannelRates ExactRatesAt(const CodeSurvey& survey, double crossover) {
    return ExactCodeRatesAt(survey, crossover);
}

double NormalTail(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }

// A channel bit carries only the fraction rate of a data bit's energy. At 0 dB and rate 1 the
// argument is sqrt(2), for a crossover of about 0.079.
double CrossoverOfEbN0(double ebN0Db, double rate) {
    const double ebN0 = std::pow(10.0, ebN0Db / 10.0);
    return NormalTail(std::sqrt(2 * rate * ebN0));
}

ChannelRates ExactRatesAtEbN0(const CodeSurvey& survey, double ebN0Db) {
    return ExactCodeRatesAtEbN0(survey, ebN0Db);
}

}  // namespace analysis
