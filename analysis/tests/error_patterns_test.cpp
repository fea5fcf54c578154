// The error-pattern survey: its verdicts on the reference matrix, and its per-code-block counts
// against decoding every code block with the pattern added.
#include "analysis/error_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>

#include "blockcode/reference_decoder.h"
#include "test_matrices.h"

namespace analysis {
namespace {

using testmatrices::ReferenceMatrix;

// Positions count from 1, and a position given twice still sets one bit.
CodeWord At(std::initializer_list<int> positions) {
    CodeWord pattern = 0;
    for (const int p : positions) pattern |= BitOfPosition(p);
    return pattern;
}

TEST(SurveyErrorPatterns, OnTheReferenceMatrixOnlyErrorsWithPosition32AreLeftUncorrected) {
    const DecoderPair pair = MakeDecoderPair(ReferenceMatrix());
    const PatternSurvey survey = SurveyErrorPatterns(pair);
    // Dimension 0 means that every code block has syndrome 0 under this matrix, so the outcome
    // depends on the pattern alone. That is why the loop below can demand sameOnEveryCodeBlock of
    // each verdict.
    EXPECT_EQ(survey.codeSyndromeDimension, 0);
    // The index is the pattern's weight, and the sizes are the ways to choose 1, 2 or 3 of 32
    // positions.
    ASSERT_EQ(survey.byWeight[1].size(), 32u);
    ASSERT_EQ(survey.byWeight[2].size(), 496u);
    ASSERT_EQ(survey.byWeight[3].size(), 4960u);

    for (int weight = 1; weight <= 3; ++weight) {
        for (const PatternVerdict& verdict : survey.byWeight[weight]) {
            const bool has32 = (verdict.pattern & BitOfPosition(32)) != 0;
            // Triples agree even when they contain 32; only the single error and the pairs differ.
            const Agreement expected =
                has32 && weight < 3 ? Agreement::kLeftUncorrected : Agreement::kAgree;
            ASSERT_EQ(verdict.worst(), expected) << std::hex << verdict.pattern;
            ASSERT_TRUE(verdict.sameOnEveryCodeBlock);
            // No ROM can do better: every one of these disagreements is forced.
            EXPECT_EQ(ForcedByPositionField(verdict), has32 && weight < 3)
                << std::hex << verdict.pattern;
            if (has32 && weight < 3) {
                // Corrected everywhere but at 32: the decoder toggles the rest of the pattern.
                EXPECT_EQ(verdict.underTest.block, BitOfPosition(32));
                // Alone, 32 leaves the decoder nothing to toggle. In a pair, such as 32 and 7, it
                // toggles 7 and reports one correction while 32 stays wrong.
                EXPECT_EQ(verdict.underTest.report,
                          weight == 1 ? Report::kUncorrectable : Report::kOneCorrected);
            }
        }
    }
    // Indices are positions less one: [31][4] is the pair 32 and 5, tested in both orders, and
    // [31][31] is the single error at 32.
    const AgreementGrid grid = AgreementGridOf(survey);
    EXPECT_EQ(grid[31][31], Agreement::kLeftUncorrected);
    EXPECT_EQ(grid[31][4], Agreement::kLeftUncorrected);
    EXPECT_EQ(grid[4][31], Agreement::kLeftUncorrected);
    EXPECT_EQ(grid[4][4], Agreement::kAgree);
    EXPECT_EQ(grid[6][2], Agreement::kAgree);
}

// Two swapped data columns give half of the code blocks a nonzero syndrome, and a random matrix
// gives them all 2^11, so a pattern's outcome depends on the code block: decode all 2^21 of them
// for a few patterns.
TEST(SurveyErrorPatterns, CountsOutcomesOverEveryCodeBlock) {
    // The fixed seed gives the same random matrix on every run, which the expected dimension 11
    // relies on.
    std::mt19937 random(1);
    const struct {
        const char* name;
        ParityMatrix matrix;
        int codeSyndromeDimension;
    } cases[] = {
        {"swapped", testmatrices::SwappedMatrix(), 1},
        {"random", testmatrices::RandomMatrix(random), 11},
    };
    const auto basis = CodeBlockBasis();
    for (const auto& c : cases) {
        const DecoderPair pair = MakeDecoderPair(c.matrix);
        const PatternSurvey survey = SurveyErrorPatterns(pair);
        EXPECT_EQ(survey.codeSyndromeDimension, c.codeSyndromeDimension) << c.name;
        // The weight selects the list to search, so a pattern must have 1 to 3 bits to be found.
        const auto find = [&](CodeWord pattern) {
            const auto& verdicts = survey.byWeight[std::popcount(pattern)];
            return *std::find_if(verdicts.begin(), verdicts.end(),
                                 [&](const auto& v) { return v.pattern == pattern; });
        };
        for (const CodeWord pattern :
             {At({32}), At({30}), At({20}), At({14, 3}), At({32, 7}), At({25, 18, 2})}) {
            std::array<std::uint64_t, kAgreementCount> expected{};
            const Decoded first = Decode(pair.underTest, pattern);
            bool same = true;
            CodeWord code = 0;
            // Gray code order: each step changes one basis word, so i = 1, 2, 3 gives b0, b0^b1,
            // b1 after the zero block. The break at 2^21 comes before countr_zero could index past
            // the 21 basis words.
            for (std::uint32_t i = 0;;) {
                const Decoded reference = Decode(pair.reference, code ^ pattern);
                const Decoded test = Decode(pair.underTest, code ^ pattern);
                // The bits the decoder flipped in the received word.
                const CodeWord toggled = test.block ^ code ^ pattern;
                // Full equality is tested first. Otherwise, for errors at 14 and 3, toggling only
                // 14 or nothing leaves errors uncorrected, while toggling 7 as well is a wrong
                // bit.
                const Agreement agreement = test == reference ? Agreement::kAgree
                                            : (toggled & ~pattern) == 0
                                                ? Agreement::kLeftUncorrected
                                                : Agreement::kWrongBitToggled;
                ++expected[static_cast<int>(agreement)];
                // Toggled bits are compared, not blocks, since the blocks differ by the code block
                // sent.
                same &= toggled == (first.block ^ pattern) && test.report == first.report;
                if (++i == (1u << 21)) break;
                code ^= basis[std::countr_zero(i)];
            }
            const PatternVerdict verdict = find(pattern);
            EXPECT_EQ(verdict.codeBlocks, expected) << c.name << ", " << std::hex << pattern;
            EXPECT_EQ(verdict.sameOnEveryCodeBlock, same) << c.name << ", " << std::hex << pattern;
            // The verdict's own result is that of the zero code block, where the received word is
            // the pattern itself.
            EXPECT_EQ(verdict.underTest, first) << c.name << ", " << std::hex << pattern;
        }
    }
}

}  // namespace
}  // namespace analysis
