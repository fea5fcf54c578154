// Exact error rates over a binary symmetric channel, from the survey's per-weight counts.
//
// Over a binary symmetric channel of crossover p every error pattern of weight w has probability
// p^w (1 - p)^(32 - w), so any rate is sum over w of (cases_w / 2^k) p^w (1 - p)^(32 - w), the
// cases of weight w with the event (the survey's units, 2^k per pattern; see weight_survey.h).
// Every term is nonnegative, so the sum has no cancellation; each term is computed as
// exp(log cases - k log 2 + w log p + (32 - w) log1p(-p)) in long double, keeping the relative
// error near the working precision for rates down to the smallest doubles.
//
//   frame error rate:        the block not corrected (flagged or miscorrected; outcomes.h);
//   bit error rate:          wrong data bits delivered (flagged blocks as received) / 21;
//   miscorrected-block rate: a wrong block delivered without a flag.
// Uncoded transmission sends the 21 data bits alone: frame error rate 1 - (1 - p)^21, computed
// as -expm1(21 log1p(-p)), bit error rate p, and every frame error is a wrong block delivered
// without a flag.
//
// BPSK over Gaussian noise with hard decisions is the binary symmetric channel of crossover
// p = Q(sqrt(2 R Eb/N0)), R = 21/32, Q(x) = erfc(x / sqrt 2) / 2, which erfc gives without
// cancellation in the tail. Uncoded transmission at the same Eb/N0 spends all of each bit's
// energy on the data (R = 1): its crossover is Q(sqrt(2 Eb/N0)), the fair comparison that shows
// the coding gain (ExactRatesAtEbN0).
#pragma once

#include "analysis/code_survey.h"

namespace analysis {

inline constexpr double kCodeRate = 21.0 / 32.0;

struct ErrorRates {
    double frame = 0;
    double bit = 0;
    double miscorrected = 0;
};

struct ChannelRates {
    double crossover = 0;         // of the channel the code blocks cross
    double uncodedCrossover = 0;  // of uncoded transmission's: the same over a given channel
    ErrorRates reference;
    ErrorRates underTest;
    ErrorRates uncoded;
};

// The rates at crossover p (0 <= p <= 1) from the weight rows of a whole survey of the bench's
// code (weight_survey.h): code_channel.h's rates, which are these at n = 32 and k = 21.
ChannelRates ExactRatesAt(const CodeSurvey& survey, double crossover);

// The rates at Eb/N0 in decibels: both decoders at CrossoverOfEbN0, uncoded transmission at
// CrossoverOfEbN0(ebN0Db, 1), its uncodedCrossover.
ChannelRates ExactRatesAtEbN0(const CodeSurvey& survey, double ebN0Db);

// Q(sqrt(2 R Eb/N0)) for Eb/N0 given in decibels.
double CrossoverOfEbN0(double ebN0Db, double rate = kCodeRate);

// Q(x), the upper tail of the standard normal distribution.
double NormalTail(double x);

}  // namespace analysis
