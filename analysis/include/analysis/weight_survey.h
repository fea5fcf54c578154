// What both decoders do with every one of the 2^32 error patterns, counted by the pattern's
// weight (0..32) and by burst length (1..32), exactly and in milliseconds.
//
// Outcomes (outcomes.h). A block sent as code block c and received as c ^ e is, after decoding,
//   - corrected:    delivered as c, with a report other than 3;
//   - flagged:      reported 3 (the reference's "uncorrectable", the decoder under test's count 0
//                   on a nonzero syndrome), the block left as received;
//   - miscorrected: delivered as a block other than c without a flag (a wrong block).
// The wrong data bits of a delivered block (flagged ones included, as received) are counted too:
// the post-decoding bit error rate needs them.
//
// Cases. A decoder decides from its syndrome s alone, toggling correction[s]. Under the reference
// decoder every code block has syndrome 0, so the outcome depends on e only. Under a matrix that
// does not check the code, code blocks have test syndromes forming a subspace C of dimension k,
// and e meets the syndromes t(e) ^ x, x in C, each on 2^(21 - k) code blocks. Every count here
// is therefore of cases (pattern e, class x): 2^k cases per pattern, each standing for 2^(21 - k)
// code blocks; k = 0 for a matrix that checks the code, so the counts are plain patterns. The
// reference's counts are given in the same units.
//
// Algorithm (a weight-enumerating walk). Working modulo C, the syndrome class of a pattern is
// the XOR of its positions' column classes. A table N[w][c], the number of patterns of weight w
// in class c, is built by adding the 32 positions one at a time (N'[w][c] = N[w][c] +
// N[w-1][c ^ column]): 32 x 33 x 2048 additions. Then, with a_s = correction[s]:
//   flagged_w      = sum over syndromes s reported 3 of N[w][class s];
//   corrected_w    = the syndromes s not reported 3 whose correction a_s has weight w and lies
//                    in s's class (pattern a_s, class x = t(a_s) ^ s);
//   miscorrected_w = the rest of the 2^k * C(32, w) cases.
// The wrong data bits of pattern e at syndrome s are popcount((e ^ a_s) & data), summed over the
// data positions j as [e_j != (a_s)_j]; so per class the walk needs P_j[w][c], the patterns with
// bit j set, which removing position j from N gives: P_j[w][c] = M[w-1][c ^ column_j] with M, the
// table without position j, from M[w] = N[w] - M[w-1] shifted by column_j.
// Bursts take the same route per start position, growing the burst's free interior one position
// at a time. The brute force (CountWeightOutcomesByBruteForce) decodes every pattern of a range
// and is the check the tests and the benchmark hold the walk against.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "analysis/agreement.h"
#include "analysis/outcomes.h"
#include "analysis/syndrome_decoders.h"

namespace analysis {

inline constexpr int kWeightCount = kPositions + 1;  // weights 0..32
inline constexpr CodeWord kDataMask = (CodeWord{1} << blockcode::kDataBits) - 1;

struct OutcomeCounts {
    std::uint64_t corrected = 0;
    std::uint64_t flagged = 0;
    std::uint64_t miscorrected = 0;
    std::uint64_t dataBitErrors = 0;         // wrong data bits delivered, over every outcome
    std::uint64_t flaggedDataBitErrors = 0;  // of which in flagged blocks

    std::uint64_t cases() const { return corrected + flagged + miscorrected; }
    std::uint64_t of(BlockOutcome outcome) const {
        switch (outcome) {
            case BlockOutcome::kCorrected:
                return corrected;
            case BlockOutcome::kFlagged:
                return flagged;
            case BlockOutcome::kMiscorrected:
                return miscorrected;
        }
        return 0;
    }
    bool operator==(const OutcomeCounts&) const = default;
};

// One weight or one burst length.
struct SurveyRow {
    std::uint64_t patterns = 0;  // error patterns of this weight or burst length in the range
    OutcomeCounts reference;
    OutcomeCounts underTest;

    bool operator==(const SurveyRow&) const = default;
};

using WeightRows = std::array<SurveyRow, kWeightCount>;  // [weight]

struct WeightSurvey {
    int codeSyndromeDimension = 0;  // k: every pattern counted on 2^k classes of code blocks
    WeightRows byWeight{};          // [0..32]
    // [1..32]: patterns whose lowest and highest error are length - 1 positions apart, every
    // position between free; within the block, no wrap-around. [0] is unused.
    WeightRows byBurst{};

    std::uint64_t casesPerPattern() const { return std::uint64_t{1} << codeSyndromeDimension; }
};

// The whole survey: every weight over all 2^32 patterns and every burst length.
WeightSurvey SurveyWeightsAndBursts(const DecoderPair& pair);

// The weight rows over the patterns of one range (BlockRange fixes the top bits of the pattern),
// by the walk. CodeSyndromeDimension gives k.
WeightRows CountWeightOutcomes(const DecoderPair& pair, const BlockRange& range = {});

// The same by decoding every pattern of the range on every class of code blocks, on `threads`
// threads: 2^32 * 2^k decodings for the whole range, seconds when k = 0.
using SurveyProgress = std::function<void(std::uint64_t patternsDone, std::uint64_t patternsTotal)>;
WeightRows CountWeightOutcomesByBruteForce(const DecoderPair& pair, const BlockRange& range = {},
                                           unsigned threads = 1,
                                           const SurveyProgress& progress = {});

// k: the dimension of the space of test syndromes of the code blocks.
int CodeSyndromeDimension(const DecoderPair& pair);

}  // namespace analysis
