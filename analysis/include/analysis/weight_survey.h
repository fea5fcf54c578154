// The survey by weight and by burst of the bench's two decoders: the survey of any code
// (code_survey.h) run on the bench's (32,21) code, and the brute force it is checked against.
//
// The bench's code is one code of the core (bench_table_decoders.h): its 32 positions are the
// core's indices 0..31, its data bits indices 0..20, and both decoders are table decoders of
// the core whose syndromes are the bench's. So the survey's outcomes, its cases and its counts
// are those code_survey.h defines, for n = 32: every weight 0..32 over all 2^32 patterns and
// every burst length 1..32, each pattern counted on the 2^k classes of code blocks the
// decoder under test's matrix gives (k = 0 for a matrix that checks the code), the reference's
// counts in the same units. Every count fits 64 bits (2^32 patterns times at most 2^11 classes,
// 21 data bits each), which the bench's reports print as plain numbers.
//
// The brute force (CountWeightOutcomesByBruteForce) decodes every pattern of a range on every
// class of code blocks with the bench's own per-syndrome decoders, not the core's tables, and is
// the check the tests and the benchmark hold the survey against.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/agreement.h"
#include "analysis/code_survey.h"
#include "analysis/syndrome_decoders.h"

namespace analysis {

inline constexpr CodeWord kDataMask = (CodeWord{1} << blockcode::kDataBits) - 1;

// The whole survey, weights and bursts, on `threads` worker threads (0: all available); the
// same counts on any number.
CodeSurvey SurveyWeightsAndBursts(const DecoderPair& pair, unsigned threads = 0);

// The weight rows [0..32] over the patterns of one range (BlockRange fixes the top bits of the
// pattern), by the survey's walk.
std::vector<CodeSurveyRow> CountWeightOutcomes(const DecoderPair& pair,
                                               const BlockRange& range = {});

// The same by decoding every pattern of the range on every class of code blocks, on `threads`
// threads: 2^32 * 2^k decodings for the whole range, seconds when k = 0.
using SurveyProgress = std::function<void(std::uint64_t patternsDone, std::uint64_t patternsTotal)>;
std::vector<CodeSurveyRow> CountWeightOutcomesByBruteForce(const DecoderPair& pair,
                                                           const BlockRange& range = {},
                                                           unsigned threads = 1,
                                                           const SurveyProgress& progress = {});

// k: the dimension of the space of test syndromes of the code blocks.
int CodeSyndromeDimension(const DecoderPair& pair);

}  // namespace analysis
