// The error-pattern survey: its verdicts on the reference matrix, and its per-code-block counts
// against decoding every code block with the pattern added.
#include "analysis/error_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "blockcode/reference_decoder.h"
#include "test_matrices.h"

namespace analysis {
namespace {

using testmatrices::ReferenceMatrix;

CodeWord At(std::initializer_list<int> positions) {
    CodeWord pattern = 0;
    for (const int p : positions) pattern |= BitOfPosition(p);
    return pattern;
}

TEST(SurveyErrorPatterns, OnTheReferenceMatrixOnlyErrorsWithPosition32AreLeftUncorrected) {
    const DecoderPair pair = MakeDecoderPair(ReferenceMatrix());
    const PatternSurvey survey = SurveyErrorPatterns(pair);
    EXPECT_EQ(survey.codeSyndromeDimension, 0);
    ASSERT_EQ(survey.byWeight[1].size(), 32u);
    ASSERT_EQ(survey.byWeight[2].size(), 496u);
    ASSERT_EQ(survey.byWeight[3].size(), 4960u);

    for (int weight = 1; weight <= 3; ++weight) {
        for (const PatternVerdict& verdict : survey.byWeight[weight]) {
            const bool has32 = (verdict.pattern & BitOfPosition(32)) != 0;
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
                EXPECT_EQ(verdict.underTest.report,
                          weight == 1 ? Report::kUncorrectable : Report::kOneCorrected);
            }
        }
    }
    const AgreementGrid grid = AgreementGridOf(survey);
    EXPECT_EQ(grid[31][31], Agreement::kLeftUncorrected);
    EXPECT_EQ(grid[31][4], Agreement::kLeftUncorrected);
    EXPECT_EQ(grid[4][31], Agreement::kLeftUncorrected);
    EXPECT_EQ(grid[4][4], Agreement::kAgree);
    EXPECT_EQ(grid[6][2], Agreement::kAgree);
}

// Two swapped data columns give half of the code blocks a nonzero syndrome, so a pattern's
// outcome depends on the code block: decode all 2^21 of them for a few patterns.
TEST(SurveyErrorPatterns, CountsOutcomesOverEveryCodeBlock) {
    const DecoderPair pair = MakeDecoderPair(testmatrices::SwappedMatrix());
    const PatternSurvey survey = SurveyErrorPatterns(pair);
    EXPECT_EQ(survey.codeSyndromeDimension, 1);

    const auto find = [&](CodeWord pattern) {
        const auto& verdicts = survey.byWeight[std::popcount(pattern)];
        return *std::find_if(verdicts.begin(), verdicts.end(),
                             [&](const auto& v) { return v.pattern == pattern; });
    };
    const auto basis = CodeBlockBasis();
    for (const CodeWord pattern : {At({30}), At({20}), At({14, 3}), At({25, 18, 2})}) {
        std::array<std::uint64_t, kAgreementCount> expected{};
        CodeWord code = 0;
        for (std::uint32_t i = 0;;) {
            const Decoded reference = Decode(pair.reference, code ^ pattern);
            const Decoded test = Decode(pair.underTest, code ^ pattern);
            const CodeWord toggled = test.block ^ code ^ pattern;
            const Agreement agreement = test == reference           ? Agreement::kAgree
                                        : (toggled & ~pattern) == 0 ? Agreement::kLeftUncorrected
                                                                    : Agreement::kWrongBitToggled;
            ++expected[static_cast<int>(agreement)];
            if (++i == (1u << 21)) break;
            code ^= basis[std::countr_zero(i)];
        }
        const PatternVerdict verdict = find(pattern);
        EXPECT_EQ(verdict.codeBlocks, expected) << std::hex << pattern;
        if (std::popcount(pattern) < 3) {
            EXPECT_FALSE(verdict.agrees()) << std::hex << pattern;
        }
    }
}

// Forced: position 32 alone left uncorrected, the rest of what the reference corrects corrected
// and counted, on every code block; each case breaks one part of the rule.
TEST(ForcedByPositionField, OnlyPosition32LeftTheRestCorrectedAndCounted) {
    const CodeWord p32 = At({32});
    const struct {
        const char* name;
        CodeWord pattern;
        Decoded reference;  // on code block 0, where the received block is the pattern
        Decoded underTest;
        bool sameOnEveryCodeBlock;
        bool forced;
    } cases[] = {
        {"single at 32, flagged",
         p32,
         {0, Report::kOneCorrected},
         {p32, Report::kUncorrectable},
         true,
         true},
        {"32 and 5, 5 corrected",
         At({32, 5}),
         {0, Report::kTwoCorrected},
         {p32, Report::kOneCorrected},
         true,
         true},
        {"32 and 5, counted as two",
         At({32, 5}),
         {0, Report::kTwoCorrected},
         {p32, Report::kTwoCorrected},
         true,
         false},
        {"32 and 5, 5 left too",
         At({32, 5}),
         {0, Report::kTwoCorrected},
         {At({32, 5}), Report::kUncorrectable},
         true,
         false},
        {"32 and 5, 7 toggled as well",
         At({32, 5}),
         {0, Report::kTwoCorrected},
         {At({32, 7}), Report::kTwoCorrected},
         true,
         false},
        {"single at 32, not alike on every code block",
         p32,
         {0, Report::kOneCorrected},
         {p32, Report::kUncorrectable},
         false,
         false},
        {"a triple the reference flags",
         At({32, 5, 9}),
         {At({32, 5, 9}), Report::kUncorrectable},
         {p32, Report::kTwoCorrected},
         true,
         false},
        {"single at 5, flagged",
         At({5}),
         {0, Report::kOneCorrected},
         {At({5}), Report::kUncorrectable},
         true,
         false},
    };
    for (const auto& c : cases) {
        PatternVerdict verdict;
        verdict.pattern = c.pattern;
        verdict.reference = c.reference;
        verdict.underTest = c.underTest;
        verdict.sameOnEveryCodeBlock = c.sameOnEveryCodeBlock;
        verdict.codeBlocks = {0, std::uint64_t{1} << 21, 0};
        EXPECT_EQ(ForcedByPositionField(verdict), c.forced) << c.name;
    }
}

}  // namespace
}  // namespace analysis
