// The survey of error patterns of weight 1 to 3, each decided over the code blocks' test
// syndromes (see error_patterns.h).
#include "analysis/error_patterns.h"

#include <bit>

#include "linearcode/gf2.h"

namespace analysis {
namespace {

// Every element of the span of the given blocks' syndromes, each once.
std::vector<unsigned> SpanOf(const std::array<CodeWord, blockcode::kDataBits>& blocks,
                             const SyndromeDecoder& decoder) {
    linearcode::NarrowSpan span;
    for (const CodeWord block : blocks) span.Add(SyndromeOf(decoder, block));
    const std::vector<std::uint32_t> elements = span.Elements();
    return {elements.begin(), elements.end()};
}

// Decides one pattern over every code-block syndrome x: the block c ^ e has the classes
// (ref(e), test(e) ^ x). The loop is branch-free, as it runs up to 2048 times per pattern.
PatternVerdict Judge(const DecoderPair& pair,
                     const std::array<Action, kSyndromeCount>& underTestActions,
                     const std::vector<unsigned>& codeSyndromes, std::uint64_t blocksPerSyndrome,
                     CodeWord pattern) {
    PatternVerdict verdict;
    verdict.pattern = pattern;
    verdict.reference = Decode(pair.reference, pattern);
    verdict.underTest = Decode(pair.underTest, pattern);
    const Action reference = ActionAt(pair.reference, SyndromeOf(pair.reference, pattern));
    const unsigned t0 = SyndromeOf(pair.underTest, pattern);
    const Action first = underTestActions[t0];
    const Action outsidePattern = ~Action{pattern} & 0xFFFFFFFFu;  // correction bits off the error

    std::uint64_t agree = 0, leftUncorrected = 0;
    Action differences = 0;
    for (const unsigned x : codeSyndromes) {
        const Action test = underTestActions[t0 ^ x];
        const bool same = test == reference;
        agree += same;
        leftUncorrected += !same & ((test & outsidePattern) == 0);
        differences |= test ^ first;
    }
    const std::uint64_t all = codeSyndromes.size();
    verdict.codeBlocks = {agree * blocksPerSyndrome, leftUncorrected * blocksPerSyndrome,
                          (all - agree - leftUncorrected) * blocksPerSyndrome};
    verdict.sameOnEveryCodeBlock = differences == 0;
    return verdict;
}

}  // namespace

Agreement PatternVerdict::worst() const {
    if (codeBlocks[2] != 0) return Agreement::kWrongBitToggled;
    if (codeBlocks[1] != 0) return Agreement::kLeftUncorrected;
    return Agreement::kAgree;
}

bool ForcedByPositionField(const PatternVerdict& verdict) {
    static_assert((kPositionOutsideField & matrixdecoder::kPositionField) == 0);
    const CodeWord outside = BitOfPosition(kPositionOutsideField);
    if ((verdict.pattern & outside) == 0 || !verdict.sameOnEveryCodeBlock) return false;
    // On code block 0 the received block is the pattern itself; the decoder under test acts
    // alike on every code block, and the reference's syndrome is that of the pattern alone.
    const int rest = std::popcount(verdict.pattern) - 1;
    const Report restCorrected = rest == 0 ? Report::kUncorrectable : static_cast<Report>(rest);
    return verdict.reference.block == 0 && verdict.underTest.block == outside &&
           verdict.underTest.report == restCorrected;
}

std::vector<int> PositionsOf(CodeWord pattern) {
    std::vector<int> positions;
    for (int p = kPositions; p >= 1; --p) {
        if (pattern & BitOfPosition(p)) positions.push_back(p);
    }
    return positions;
}

PatternSurvey SurveyErrorPatterns(const DecoderPair& pair) {
    const std::vector<unsigned> codeSyndromes = SpanOf(CodeBlockBasis(), pair.underTest);
    PatternSurvey survey;
    survey.codeSyndromeDimension = std::countr_zero(codeSyndromes.size());
    const std::uint64_t blocksPerSyndrome = survey.codeBlocks / codeSyndromes.size();
    std::array<Action, kSyndromeCount> underTestActions{};
    for (unsigned t = 0; t < kSyndromeCount; ++t) underTestActions[t] = ActionAt(pair.underTest, t);

    for (int p = kPositions; p >= 1; --p) {
        survey.byWeight[1].push_back(
            Judge(pair, underTestActions, codeSyndromes, blocksPerSyndrome, BitOfPosition(p)));
        for (int q = p - 1; q >= 1; --q) {
            const CodeWord pq = BitOfPosition(p) | BitOfPosition(q);
            survey.byWeight[2].push_back(
                Judge(pair, underTestActions, codeSyndromes, blocksPerSyndrome, pq));
            for (int u = q - 1; u >= 1; --u) {
                survey.byWeight[3].push_back(Judge(pair, underTestActions, codeSyndromes,
                                                   blocksPerSyndrome, pq | BitOfPosition(u)));
            }
        }
    }
    return survey;
}

AgreementGrid AgreementGridOf(const PatternSurvey& survey) {
    AgreementGrid grid{};
    for (int weight = 1; weight <= 2; ++weight) {
        for (const PatternVerdict& verdict : survey.byWeight[weight]) {
            const std::vector<int> at = PositionsOf(verdict.pattern);
            const int p = at.front();
            const int q = at.back();
            grid[p - 1][q - 1] = verdict.worst();
            grid[q - 1][p - 1] = verdict.worst();
        }
    }
    return grid;
}

}  // namespace analysis
