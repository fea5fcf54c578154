// The two decoders on every error pattern of weight 1, 2 and 3.
//
// A received block with error pattern e is c ^ e for one of the 2^21 code blocks c (the blocks
// the encoder produces, i.e. those of reference syndrome 0). Its reference syndrome is that of
// e alone; its syndrome under test is that of e XOR that of c. The test syndromes of the code
// blocks form a subspace C, just {0} when the matrix gives every code block syndrome 0. So pattern
// e meets exactly the key classes (ref(e), test(e) ^ x) for x in C, each on 2^21 / |C| code blocks,
// and the survey decides each pattern by visiting C rather than the code blocks.
//
// Where they disagree, the outcome tells how the decoder under test went wrong, by what it
// toggled: only error positions (possibly none) leaves errors but adds none, "not corrected";
// any position without an error is "miscorrected".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/syndrome_decoders.h"

namespace analysis {

enum class Outcome : std::uint8_t { kAgree = 0, kNotCorrected = 1, kMiscorrected = 2 };
inline constexpr int kOutcomeCount = 3;

std::string_view OutcomeName(Outcome outcome);  // "agree", "not corrected", "miscorrected"

struct PatternVerdict {
    CodeWord pattern = 0;
    std::array<std::uint64_t, kOutcomeCount> codeBlocks{};  // code blocks c by the outcome on c ^ e
    Decoded reference;  // both decoders on the received block e itself (code block 0)
    Decoded underTest;
    bool sameOnEveryCodeBlock =
        true;  // the decoder under test toggles and reports alike on every c ^ e

    bool agrees() const { return codeBlocks[1] == 0 && codeBlocks[2] == 0; }
    Outcome worst() const;  // miscorrected before not corrected before agree
};

struct PatternSurvey {
    int codeSyndromeDimension = 0;  // dimension of C
    std::uint64_t codeBlocks = std::uint64_t{1} << blockcode::kDataBits;
    std::array<std::vector<PatternVerdict>, 4> byWeight;  // [1], [2], [3]; [0] unused
};

// Patterns of each weight in the window's reading order: higher positions first.
PatternSurvey SurveyErrorPatterns(const DecoderPair& pair);

// Positions of the set bits, highest first.
std::vector<int> PositionsOf(CodeWord pattern);

// The cell of pattern {p, q} (p == q: the single error at p) in a 32 x 32 grid indexed
// [p - 1][q - 1], symmetric, by each pattern's worst outcome.
using OutcomeGrid = std::array<std::array<Outcome, kPositions>, kPositions>;
OutcomeGrid OutcomeGridOf(const PatternSurvey& survey);

}  // namespace analysis
