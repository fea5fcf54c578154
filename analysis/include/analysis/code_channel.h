// Exact error rates of any code over a binary symmetric channel, from its survey's weight rows;
// channel.h's rates for the (32,21) code carried to length n and k data bits.
//
//   const ChannelRates rates = ExactCodeRatesAt(survey, 1e-4);
//   const ChannelRates atSnr = ExactCodeRatesAtEbN0(survey, 6.0);   // R = k / n
//
// A pattern of weight w has probability p^w (1 - p)^(n - w), so a rate is the sum over w of
// (cases_w / 2^m) p^w (1 - p)^(n - w), with the survey's cases of the event (2^m per pattern;
// code_survey.h). The terms are nonnegative and each is computed as exp(log cases - m log 2 +
// w log p + (n - w) log1p(-p)) in long double, the count converted from its exact value.
//   frame error rate:        the block not corrected (flagged or miscorrected);
//   bit error rate:          wrong data bits delivered (flagged blocks as received) / k;
//   miscorrected-block rate: a wrong block delivered without a flag.
// Uncoded transmission sends the k data bits alone: frame error rate -expm1(k log1p(-p)), bit
// error rate p, every frame error undetected. At Eb/N0 (BPSK, hard decisions) the coded blocks
// cross the channel of p = Q(sqrt(2 R Eb/N0)), R = k / n, and uncoded transmission that of
// R = 1, spending each bit's energy on data alone.
#pragma once

#include "analysis/channel.h"
#include "analysis/code_survey.h"

namespace analysis {

// k / n.
double CodeRateOf(const CodeSurvey& survey);

// The rates at crossover p (0 <= p <= 1).
ChannelRates ExactCodeRatesAt(const CodeSurvey& survey, double crossover);

// The rates at Eb/N0 in decibels: both decoders at CrossoverOfEbN0(ebN0Db, k / n), uncoded
// transmission at CrossoverOfEbN0(ebN0Db, 1), its uncodedCrossover.
ChannelRates ExactCodeRatesAtEbN0(const CodeSurvey& survey, double ebN0Db);

}  // namespace analysis
