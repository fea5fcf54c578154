// The bench's survey of error patterns of weight 1 to 3: the judge of any code's patterns
// (pattern_judge.h) on the bench's code, its verdicts in the bench's terms.
#include "analysis/error_patterns.h"

#include <bit>

#include "analysis/bench_table_decoders.h"
#include "analysis/pattern_judge.h"
#include "linearcode/decoder_rom.h"

namespace analysis {

// The index into codeBlocks is the kind of agreement, tested from the gravest down, so a single
// code block with a wrong bit toggled outweighs all the others.
Agreement PatternVerdict::worst() const {
    if (codeBlocks[2] != 0) return Agreement::kWrongBitToggled;
    if (codeBlocks[1] != 0) return Agreement::kLeftUncorrected;
    return Agreement::kAgree;
}

// Positions come out in descending order, which AgreementGridOf relies on when it takes the front
// and the back. An empty pattern gives an empty list.
std::vector<int> PositionsOf(CodeWord pattern) {
    std::vector<int> positions;
    for (int p = kPositions; p >= 1; --p) {
        if (pattern & BitOfPosition(p)) positions.push_back(p);
    }
    return positions;
}

namespace {

// The binomials C(32, w) for w = 0 to 3, that is 1, 32, 496 and 4960, used to reserve the survey's
// rows.
constexpr std::array<std::size_t, 4> kPatternsOfWeight = {1, 32, 32 * 31 / 2, 32 * 31 * 30 / 6};

}  // namespace

PatternSurvey SurveyErrorPatterns(const DecoderPair& pair) {
    static_assert(matrixdecoder::kPositionField == (1 << linearcode::kBenchFieldBits) - 1);
    static_assert((kPositionOutsideField & matrixdecoder::kPositionField) == 0);
    const linearcode::LinearCode code = BenchCodeOf(pair.reference);
    const linearcode::TableDecoder reference = TableDecoderOf(pair.reference);
    const linearcode::TableDecoder underTest = TableDecoderOf(pair.underTest);
    const PatternJudge judge(code, reference, underTest, linearcode::kBenchFieldBits);
    PatternSurvey survey;
    // The trailing zeros are the exponent of the number of classes, provided it is a power of two:
    // 2048 would give 11.
    survey.codeSyndromeDimension = std::countr_zero(judge.classes());
    // Only the low 64 bits are kept, so the blocks of a class must number below 2^64.
    const std::uint64_t blocksPerClass = judge.blocksPerClass().limb(0);
    for (int weight = 1; weight <= 3; ++weight) {
        survey.byWeight[weight].reserve(kPatternsOfWeight[weight]);
        ForEachPattern(kPositions, weight, [&](const linearcode::Word& word) {
            const PatternJudge::Verdict judged = judge.Judge(word);
            PatternVerdict& verdict = survey.byWeight[weight].emplace_back();
            verdict.pattern = word.toUint32();
            // Judge counts classes; the factor turns them into code blocks, the unit that worst()
            // reads.
            for (std::size_t a = 0; a < judged.classes.size(); ++a)
                verdict.codeBlocks[a] = judged.classes[a] * blocksPerClass;
            verdict.reference = Decode(pair.reference, verdict.pattern);
            verdict.underTest = Decode(pair.underTest, verdict.pattern);
            verdict.sameOnEveryCodeBlock = judged.same;
            verdict.forced = judge.Forced(word);
        });
    }
    return survey;
}

AgreementGrid AgreementGridOf(const PatternSurvey& survey) {
    AgreementGrid grid{};
    // Weight 1 has p equal to q and fills the diagonal; weight 2 fills both mirrored cells, so
    // positions 7 and 3 set [6][2] and [2][6]. Patterns of weight 3 have no cell.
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
