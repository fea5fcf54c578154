// The forced account of any code on the (32,21) code, held pattern by pattern against the bench's
// own survey of the same matrices, and on a code whose field reads every position.
#include "analysis/pattern_judge.h"

#include <gtest/gtest.h>

#include <random>

#include "analysis/bench_table_decoders.h"
#include "analysis/error_patterns.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "test_matrices.h"

namespace analysis {
namespace {

TEST(PatternJudge, ForcesWhatTheBenchsSurveyForcesOnThe32_21Code) {
    auto damaged = testmatrices::DuplicateColumn();
    damaged[20 - 1] = 0;
    std::mt19937 random(11);
    const std::vector<std::pair<std::string, ParityMatrix>> matrices = {
        {"reference", testmatrices::ReferenceMatrix()},
        {"swapped", testmatrices::SwappedMatrix()},
        {"duplicate column", testmatrices::DuplicateColumnMatrix()},
        {"damaged", testmatrices::MatrixFromColumns(damaged)},
        {"random", testmatrices::RandomMatrix(random)},
    };
    const linearcode::LinearCode code = linearcode::MakePreset("bch-32-21");
    for (const auto& [name, matrix] : matrices) {
        const DecoderPair pair = MakeDecoderPair(matrix);
        const linearcode::TableDecoder reference = TableDecoderOf(pair.reference);
        const linearcode::TableDecoder underTest = TableDecoderOf(pair.underTest);
        const PatternJudge judge(code, reference, underTest, linearcode::kBenchFieldBits);
        const PatternSurvey survey = SurveyErrorPatterns(pair);
        EXPECT_EQ(judge.blocksPerClass() * judge.classes(), Count(survey.codeBlocks)) << name;
        ForcedCount bench;
        for (int weight = 1; weight <= 3; ++weight) {
            for (const PatternVerdict& verdict : survey.byWeight[weight]) {
                const linearcode::Word pattern = linearcode::Word::FromUint32(verdict.pattern);
                const bool forced = !verdict.agrees() && ForcedByPositionField(verdict);
                EXPECT_EQ(judge.Forced(pattern), forced) << name << ", " << verdict.pattern;
                const PatternJudge::Verdict judged = judge.Judge(pattern);
                EXPECT_EQ(judged.worst, verdict.worst()) << name << ", " << verdict.pattern;
                EXPECT_EQ(judged.same, verdict.sameOnEveryCodeBlock) << name;
                if (forced && weight <= 2) {
                    ++bench.patterns;
                    bench.blocks += verdict.disagreeingCodeBlocks();
                }
            }
        }
        EXPECT_EQ(CountForced(code, judge, 2), bench) << name;
    }
}

TEST(PatternJudge, ForcesNothingWhereTheFieldReadsEveryPosition) {
    const linearcode::LinearCode code = linearcode::MakePreset("golay-24-12");
    const linearcode::TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
    const linearcode::DecoderRom rom = linearcode::BuildDecoderRom(code);
    const linearcode::TableDecoder underTest = linearcode::DecoderOfRom(code.matrix(), rom);
    const PatternJudge judge(code, reference, underTest, rom.fieldBits);
    EXPECT_FALSE(judge.anyUnreadable());
    EXPECT_EQ(CountForced(code, judge, 3), ForcedCount{});
    // Read through four bits, position 16 reads as 0 and 17 to 24 as 1 to 8: the single error at
    // 16 and its pairs with 1 to 15 are forced, each on all 2^12 code blocks; its pairs with 17 to
    // 24 toggle a wrong bit.
    const linearcode::DecoderRom narrow = linearcode::BuildDecoderRom(code.matrix(), 2, 4);
    const linearcode::TableDecoder narrowed = linearcode::DecoderOfRom(code.matrix(), narrow);
    const linearcode::TableDecoder twoErrors = linearcode::BuildBoundedDistanceDecoder(code, 2);
    const PatternJudge four(code, twoErrors, narrowed, 4);
    EXPECT_EQ(CountForced(code, four, 2), (ForcedCount{Count(16) << 12, 16}));
}

}  // namespace
}  // namespace analysis
