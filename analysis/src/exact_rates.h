// The exact rates of any code from its counts by weight, written once for the bench's survey
// (uint64 rows, channel.h) and any code's (exact Counts, code_channel.h); the reasoning is in
// channel.h.
#pragma once

#include <cmath>
#include <numbers>

#include "analysis/channel.h"

namespace analysis::exact {

// The cases of one weight with each event, converted from the survey's counts.
struct WeightCases {
    long double frameErrors = 0;  // not corrected: flagged or miscorrected
    long double dataBitErrors = 0;
    long double miscorrected = 0;
};

// sum over w = 0..n of (cases(w) / 2^m) p^w (1 - p)^(n - w).
template <typename CasesAt>
double SumOverWeights(int length, int caseDimension, double p, CasesAt casesAt) {
    const int n = length;
    const long double logP = std::log(static_cast<long double>(p));
    const long double logQ = std::log1p(-static_cast<long double>(p));
    const long double logCasesPerPattern = caseDimension * std::numbers::ln2_v<long double>;
    long double sum = 0;
    for (int w = 0; w <= n; ++w) {
        const long double cases = casesAt(w);
        if (cases == 0) continue;
        // p = 0 or p = 1 leaves only the weight whose other factor is 0^0 = 1.
        if ((p == 0 && w != 0) || (p == 1 && w != n)) continue;
        const long double logTerm = std::log(cases) - logCasesPerPattern + (w == 0 ? 0 : w * logP) +
                                    (w == n ? 0 : (n - w) * logQ);
        sum += std::exp(logTerm);
    }
    return static_cast<double>(sum);
}

// One decoder's rates at p; casesAt(w) gives its WeightCases of weight w.
template <typename CasesAt>
ErrorRates DecoderRatesAt(int length, int dataBits, int caseDimension, double p, CasesAt casesAt) {
    ErrorRates rates;
    rates.frame =
        SumOverWeights(length, caseDimension, p, [&](int w) { return casesAt(w).frameErrors; });
    rates.bit =
        SumOverWeights(length, caseDimension, p, [&](int w) { return casesAt(w).dataBitErrors; }) /
        dataBits;
    rates.miscorrected =
        SumOverWeights(length, caseDimension, p, [&](int w) { return casesAt(w).miscorrected; });
    return rates;
}

// Uncoded transmission of `dataBits` bits at p: every frame error a wrong block without a flag.
inline ErrorRates UncodedRatesAt(int dataBits, double p) {
    ErrorRates rates;
    rates.frame = -std::expm1(dataBits * std::log1p(-p));
    rates.bit = p;
    rates.miscorrected = rates.frame;
    return rates;
}

// Both decoders and uncoded transmission at p; casesAt(w, underTest) gives a decoder's cases.
template <typename CasesAt>
ChannelRates RatesAt(int length, int dataBits, int caseDimension, double p, CasesAt casesAt) {
    ChannelRates rates;
    rates.crossover = p;
    rates.uncodedCrossover = p;
    rates.reference = DecoderRatesAt(length, dataBits, caseDimension, p,
                                     [&](int w) { return casesAt(w, false); });
    rates.underTest =
        DecoderRatesAt(length, dataBits, caseDimension, p, [&](int w) { return casesAt(w, true); });
    rates.uncoded = UncodedRatesAt(dataBits, p);
    return rates;
}

// The same at Eb/N0: the code blocks at rate k / n, uncoded transmission at R = 1.
template <typename CasesAt>
ChannelRates RatesAtEbN0(int length, int dataBits, int caseDimension, double ebN0Db,
                         CasesAt casesAt) {
    const double rate = static_cast<double>(dataBits) / length;
    ChannelRates rates =
        RatesAt(length, dataBits, caseDimension, CrossoverOfEbN0(ebN0Db, rate), casesAt);
    rates.uncodedCrossover = CrossoverOfEbN0(ebN0Db, 1);
    rates.uncoded = UncodedRatesAt(dataBits, rates.uncodedCrossover);
    return rates;
}

}  // namespace analysis::exact
