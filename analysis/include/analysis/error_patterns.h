// The bench's survey of the two decoders on every error pattern of weight 1, 2 and 3: the judge
// of any code's patterns (pattern_judge.h) run on the bench's code, its verdicts in the bench's
// words and numbers, as compare's report and the map show them.
//
// A received block with error pattern e is c ^ e for one of the 2^21 code blocks c (the blocks
// the encoder produces, i.e. those of reference syndrome 0). Its reference syndrome is that of
// e alone; its syndrome under test is that of e XOR that of c. The test syndromes of the code
// blocks form a subspace C, just {0} when the matrix gives every code block syndrome 0. So pattern
// e meets exactly the key classes (ref(e), test(e) ^ x) for x in C, each on 2^21 / |C| code blocks.
//
// Where they disagree, the agreement (outcomes.h) tells how the decoder under test went wrong,
// by what it toggled: only error positions (possibly none) leaves errors but adds none, "left
// uncorrected"; any position without an error is "wrong bit toggled".
//
// Forced disagreements. The decoder under test reads its ROM entries through their low five
// bits (matrixdecoder::kPositionField), so position 32, stored as 0x20, reads as 0: no ROM of
// this layout can correct an error at position 32. A pattern's disagreement is forced when the
// pattern holds position 32, the reference corrects it, and the decoder under test, on every
// code block, does what the best ROM of this layout would: it corrects every other position of
// the pattern, toggles nothing else, and reports the count of what it corrected (count 0 on a
// nonzero syndrome, i.e. uncorrectable, for the single error at 32). Its block then differs from
// the reference's at position 32 alone.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/outcomes.h"
#include "analysis/syndrome_decoders.h"

namespace analysis {

// The position the ROM's position field cannot name.
inline constexpr int kPositionOutsideField = 32;

struct PatternVerdict {
    CodeWord pattern = 0;
    std::array<std::uint64_t, kAgreementCount> codeBlocks{};  // code blocks c by agreement on c ^ e
    Decoded reference;  // both decoders on the received block e itself (code block 0)
    Decoded underTest;
    bool sameOnEveryCodeBlock =
        true;             // the decoder under test toggles and reports alike on every c ^ e
    bool forced = false;  // the disagreement is forced by the ROM's position field (see above)

    bool agrees() const { return codeBlocks[1] == 0 && codeBlocks[2] == 0; }
    std::uint64_t disagreeingCodeBlocks() const { return codeBlocks[1] + codeBlocks[2]; }
    Agreement worst() const;  // wrong bit toggled before left uncorrected before agree
};

// Whether the pattern's disagreement is forced by the ROM's position field (see above).
inline bool ForcedByPositionField(const PatternVerdict& verdict) { return verdict.forced; }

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
// [p - 1][q - 1], symmetric, by each pattern's worst agreement.
using AgreementGrid = std::array<std::array<Agreement, kPositions>, kPositions>;
AgreementGrid AgreementGridOf(const PatternSurvey& survey);

}  // namespace analysis
