// The bench's survey by weight and burst: the reference's counts from the code's weight
// distribution, both decoders against the literal decoders pattern by pattern, and the survey
// against the brute force on slices of the 2^32 patterns.
#include "analysis/weight_survey.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

#include "literal_algorithms.h"
#include "literal_block_code.h"
#include "test_matrices.h"

namespace analysis {
namespace {

using testmatrices::MatrixFromColumns;
using testmatrices::ReferenceMatrix;

std::uint64_t Choose(int n, int k) {
    if (k < 0 || k > n) return 0;
    std::uint64_t b = 1;
    for (int i = 1; i <= k; ++i) b = b * (n - k + i) / i;
    return b;
}

using testmatrices::SwappedMatrix;  // half of the code blocks get a nonzero syndrome (k = 1)

// Column 3 made equal to column 7 and column 20 zero: a matrix that checks another code.
ParityMatrix DamagedColumns() {
    auto columns = testmatrices::DuplicateColumn();
    columns[20 - 1] = 0;
    return MatrixFromColumns(columns);
}

// The code blocks of the 21 single data bits, by the literal encoder's check equations: a
// Gray-code walk over them visits every code block once.
std::array<CodeWord, 21> LiteralCodeBasis() {
    std::array<CodeWord, 21> basis{};
    for (int i = 0; i < 21; ++i) {
        blockcode::CodeBits bits{};
        bits[i] = 1;
        literal::EncodeBCH(bits);
        basis[i] = blockcode::PackBits(bits);
    }
    return basis;
}

// The weight distribution of the code, by encoding every one of the 2^21 data words with the
// literal encoder's check equations (a Gray-code walk over the code blocks of single data bits).
std::array<std::uint64_t, 33> WeightDistribution() {
    const std::array<CodeWord, 21> basis = LiteralCodeBasis();
    std::array<std::uint64_t, 33> a{};
    CodeWord code = 0;
    for (std::uint32_t i = 0;;) {
        ++a[std::popcount(code)];
        if (++i == (1u << 21)) break;
        code ^= basis[std::countr_zero(i)];
    }
    return a;
}

TEST(WeightSurvey, ReferenceCountsFollowFromTheWeightDistribution) {
    const auto a = WeightDistribution();
    // The extended code: even weights only, minimum distance 6, the all-ones block.
    EXPECT_EQ(a[0], 1u);
    EXPECT_EQ(a[32], 1u);
    for (int w = 1; w < 6; ++w) EXPECT_EQ(a[w], 0u) << w;
    for (int w = 0; w <= 32; ++w) {
        if (w % 2) {
            EXPECT_EQ(a[w], 0u) << w;
        }
        EXPECT_EQ(a[w], a[32 - w]) << w;
    }

    // Distance 6 keeps the radius-2 spheres apart, so the reference decodes a pattern e to the
    // code block within distance 2 of e, if any: corrected when that block is 0, miscorrected
    // when it is another code block c (|c| = i, a of its ones cleared and b zeros set), flagged
    // otherwise.
    const CodeSurvey survey = SurveyWeightsAndBursts(MakeDecoderPair(ReferenceMatrix()));
    EXPECT_EQ(survey.caseDimension, 0);
    for (int w = 0; w <= 32; ++w) {
        std::uint64_t miscorrected = 0;
        for (int i = 6; i <= 32; ++i) {
            for (int removed = 0; removed <= 2; ++removed) {
                for (int added = 0; removed + added <= 2; ++added) {
                    if (i - removed + added == w)
                        miscorrected += a[i] * Choose(i, removed) * Choose(32 - i, added);
                }
            }
        }
        const std::uint64_t corrected = w <= 2 ? Choose(32, w) : 0;
        const CodeOutcomeCounts& reference = survey.byWeight[w].reference;
        EXPECT_EQ(survey.byWeight[w].patterns, Choose(32, w)) << w;
        EXPECT_EQ(reference.corrected, corrected) << w;
        EXPECT_EQ(reference.miscorrected, miscorrected) << w;
        EXPECT_EQ(reference.flagged, Choose(32, w) - corrected - miscorrected) << w;
    }
    EXPECT_EQ(survey.byWeight[3].reference.flagged, 4960u);  // every triple error flagged
    EXPECT_GT(survey.byWeight[4].reference.miscorrected, 0u);
    EXPECT_GT(survey.byWeight[5].reference.miscorrected, 0u);
}

// One received block decoded by the literal decoders: the errors left and the flag.
struct Delivery {
    CodeWord errorsLeft = 0;
    bool flagged = false;
};

Delivery DecodeLiterally(const DecoderPair& pair, CodeWord sent, CodeWord pattern, bool underTest) {
    if (!underTest) {
        CodeWord word = sent ^ pattern;
        const auto result = literal::ReferenceDecode(word);
        return {word ^ sent, result == 3};
    }
    blockcode::CodeBits bits = blockcode::UnpackBits(sent ^ pattern);
    const auto result = literal::RomDecode(pair.matrix, pair.rom, bits);
    return {blockcode::PackBits(bits) ^ sent, result.nonzero && result.count == 0};
}

void Tally(CodeOutcomeCounts& counts, const Delivery& delivery) {
    const std::uint64_t wrongData = std::popcount(delivery.errorsLeft & kDataMask);
    counts.flagged += delivery.flagged;
    counts.corrected += !delivery.flagged && delivery.errorsLeft == 0;
    counts.miscorrected += !delivery.flagged && delivery.errorsLeft != 0;
    counts.dataBitErrors += wrongData;
    counts.flaggedDataBitErrors += delivery.flagged ? wrongData : 0;
}

// One code block for every test syndrome the code blocks reach: each stands for the same
// number of code blocks.
std::vector<CodeWord> CodeBlocksOfEachSyndrome(const DecoderPair& pair) {
    const std::array<CodeWord, 21> basis = LiteralCodeBasis();
    std::array<CodeWord, kSyndromeCount> first{};
    std::array<std::uint64_t, kSyndromeCount> blocks{};
    CodeWord code = 0;
    for (std::uint32_t i = 0;;) {
        const unsigned s = pair.matrix.syndromeOf(code);
        if (blocks[s]++ == 0) first[s] = code;
        if (++i == (1u << 21)) break;
        code ^= basis[std::countr_zero(i)];
    }
    std::vector<CodeWord> representatives;
    for (unsigned s = 0; s < kSyndromeCount; ++s) {
        if (blocks[s] != 0) representatives.push_back(first[s]);
    }
    for (unsigned s = 0; s < kSyndromeCount; ++s) {
        if (blocks[s] != 0) {
            EXPECT_EQ(blocks[s], (1u << 21) / representatives.size());
        }
    }
    return representatives;
}

// Every pattern of weight 0..4 and its complement (weights 28..32), on every class of code
// blocks, by the literal decoders.
TEST(WeightSurvey, LowAndHighWeightsMatchTheLiteralDecoders) {
    for (const ParityMatrix& matrix : {ReferenceMatrix(), SwappedMatrix(), DamagedColumns()}) {
        const DecoderPair pair = MakeDecoderPair(matrix);
        const std::vector<CodeWord> codeBlocks = CodeBlocksOfEachSyndrome(pair);
        std::vector<CodeSurveyRow> expected(33);
        const auto add = [&](CodeWord pattern) {
            CodeSurveyRow& row = expected[std::popcount(pattern)];
            row.patterns += 1;
            for (const CodeWord sent : codeBlocks) {
                Tally(row.reference, DecodeLiterally(pair, sent, pattern, false));
                Tally(row.underTest, DecodeLiterally(pair, sent, pattern, true));
            }
        };
        // Each set of up to four bits once, grown by bits above its highest.
        std::vector<CodeWord> patterns{0};
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            const CodeWord p = patterns[i];
            if (std::popcount(p) == 4) continue;
            for (int bit = 32 - std::countl_zero(p); bit < 32; ++bit)
                patterns.push_back(p | CodeWord{1} << bit);
        }
        for (const CodeWord pattern : patterns) {
            add(pattern);
            add(~pattern);
        }
        const CodeSurvey survey = SurveyWeightsAndBursts(pair);
        EXPECT_EQ(survey.casesPerPattern(), codeBlocks.size());
        for (const int w : {0, 1, 2, 3, 4, 28, 29, 30, 31, 32}) {
            EXPECT_EQ(expected[w].patterns, Choose(32, w)) << w;
            EXPECT_EQ(survey.byWeight[w], expected[w]) << "weight " << w;
        }
    }
}

TEST(WeightSurvey, WalkEqualsBruteForceOnSlices) {
    std::mt19937 random(7);
    struct Case {
        ParityMatrix matrix;
        int fixedBits;
    };
    // A random matrix gives the code blocks up to 2^11 syndromes: a smaller slice.
    const std::vector<Case> cases = {{ReferenceMatrix(), 12},
                                     {SwappedMatrix(), 12},
                                     {DamagedColumns(), 12},
                                     {testmatrices::RandomMatrix(random), 21}};
    for (const Case& c : cases) {
        const DecoderPair pair = MakeDecoderPair(c.matrix);
        for (const CodeWord prefix : {0u, 0x5A5u, (1u << c.fixedBits) - 1}) {
            const BlockRange range{c.fixedBits, prefix};
            const std::vector<CodeSurveyRow> walk = CountWeightOutcomes(pair, range);
            const std::vector<CodeSurveyRow> brute =
                CountWeightOutcomesByBruteForce(pair, range, 4);
            for (int w = 0; w <= 32; ++w) {
                ASSERT_EQ(walk[w], brute[w]) << "weight " << w << ", prefix " << prefix << ", k "
                                             << CodeSyndromeDimension(pair);
            }
        }
    }
}

TEST(WeightSurvey, BurstsMatchTheLiteralDecoders) {
    for (const ParityMatrix& matrix : {ReferenceMatrix(), SwappedMatrix(), DamagedColumns()}) {
        const DecoderPair pair = MakeDecoderPair(matrix);
        const std::vector<CodeWord> codeBlocks = CodeBlocksOfEachSyndrome(pair);
        const CodeSurvey survey = SurveyWeightsAndBursts(pair);
        for (int length = 1; length <= 32; ++length) {
            const std::uint64_t patterns =
                length == 1 ? 32 : std::uint64_t{33u - length} << (length - 2);
            ASSERT_EQ(survey.byBurst[length].patterns, patterns) << length;
            const CodeSurveyRow& row = survey.byBurst[length];
            EXPECT_EQ(row.reference.cases(), patterns * codeBlocks.size());
            EXPECT_EQ(row.underTest.cases(), patterns * codeBlocks.size());
            if (length > 12) continue;
            CodeOutcomeCounts reference, underTest;
            for (int first = 0; first + length <= 32; ++first) {
                const int interior = std::max(0, length - 2);
                for (CodeWord inside = 0; inside < (CodeWord{1} << interior); ++inside) {
                    // Widened: a burst of one at bit 31 shifts its empty interior by 32.
                    const auto pattern = static_cast<CodeWord>(
                        std::uint64_t{1} << first | std::uint64_t{1} << (first + length - 1) |
                        std::uint64_t{inside} << (first + 1));
                    for (const CodeWord sent : codeBlocks) {
                        Tally(reference, DecodeLiterally(pair, sent, pattern, false));
                        Tally(underTest, DecodeLiterally(pair, sent, pattern, true));
                    }
                }
            }
            EXPECT_EQ(row.reference.corrected, reference.corrected) << length;
            EXPECT_EQ(row.reference.flagged, reference.flagged) << length;
            EXPECT_EQ(row.reference.miscorrected, reference.miscorrected) << length;
            EXPECT_EQ(row.underTest.corrected, underTest.corrected) << length;
            EXPECT_EQ(row.underTest.flagged, underTest.flagged) << length;
            EXPECT_EQ(row.underTest.miscorrected, underTest.miscorrected) << length;
        }
    }
}

}  // namespace
}  // namespace analysis
