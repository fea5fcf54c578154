// The exact class count against the brute force, and the brute force against the library
// decoders, on slices of the 2^32 blocks.
#include "analysis/agreement.h"

#include <gtest/gtest.h>

#include <random>

#include "blockcode/reference_decoder.h"
#include "test_matrices.h"

namespace analysis {
namespace {

using testmatrices::MatrixFromColumns;
using testmatrices::ReferenceMatrix;

constexpr std::uint64_t kCodeBlocks = std::uint64_t{1} << 21;

using testmatrices::ReferenceColumns;

std::vector<std::pair<std::string, ParityMatrix>> MatricesUnderTest() {
    std::mt19937 random(11);
    std::vector<std::pair<std::string, ParityMatrix>> matrices = {{"reference", ReferenceMatrix()},
                                                                  {"all zero", ParityMatrix{}}};
    matrices.emplace_back("positions 30 and 14 swapped", testmatrices::SwappedMatrix());
    matrices.emplace_back("position 3 repeats position 7", testmatrices::DuplicateColumnMatrix());
    for (int n = 0; n < 4; ++n)
        matrices.emplace_back("random " + std::to_string(n), testmatrices::RandomMatrix(random));
    std::array<std::uint16_t, 32> few{};
    for (auto& c : few) c = static_cast<std::uint16_t>(random() % 16);
    matrices.emplace_back("sixteen column values", MatrixFromColumns(few));
    return matrices;
}

TEST(CountAgreementExactly, OnTheReferenceMatrixOnlyErrorsWithPosition32Disagree) {
    const ExactAgreement exact = CountAgreementExactly(MakeDecoderPair(ReferenceMatrix()));
    // Both syndromes are the same function here, so the classes are the 2048 syndromes.
    EXPECT_EQ(exact.classDimension, 11);
    EXPECT_EQ(exact.blocksPerClass, kCodeBlocks);
    const auto& by = exact.table.byReference;
    EXPECT_EQ(by[0], (Tally{kCodeBlocks, 0}));
    EXPECT_EQ(by[1], (Tally{31 * kCodeBlocks, 1 * kCodeBlocks}));    // the single error at 32
    EXPECT_EQ(by[2], (Tally{465 * kCodeBlocks, 31 * kCodeBlocks}));  // the pairs with 32
    EXPECT_EQ(by[3], (Tally{(2048 - 1 - 32 - 496) * kCodeBlocks, 0}));
}

TEST(CountAgreementExactly, EqualsTheBruteForceOnSlicesOfEveryKindOfMatrix) {
    std::mt19937 random(13);
    for (const auto& [name, matrix] : MatricesUnderTest()) {
        const DecoderPair pair = MakeDecoderPair(matrix);
        EXPECT_EQ(CountAgreementExactly(pair).table.total().blocks(), std::uint64_t{1} << 32)
            << name;
        for (const int fixedBits : {12, 16}) {
            const BlockRange range{fixedBits, static_cast<CodeWord>(random() % (1u << fixedBits))};
            const ExactAgreement exact = CountAgreementExactly(pair, range);
            EXPECT_EQ(exact.table.total().blocks(), range.size()) << name;
            EXPECT_EQ(CountAgreementByBruteForce(pair, range, 3), exact.table)
                << name << ", top " << fixedBits << " bits " << range.prefix;
        }
    }
}

// Runs of halves that are not aligned slices, as the shards of a sweep cut them.
TEST(CountAgreementExactly, OnRunsOfHalvesEqualsTheBruteForceAndAddsUpOverAdjacentRuns) {
    for (const auto& [name, matrix] : MatricesUnderTest()) {
        const DecoderPair pair = MakeDecoderPair(matrix);
        const AgreementTable run = CountAgreementExactlyOnHalves(pair, 3, 11);
        EXPECT_EQ(run.total().blocks(), 8u << 16) << name;
        EXPECT_EQ(CountAgreementByBruteForceOnHalves(pair, 3, 11, 2), run) << name;
    }
    const DecoderPair pair = MakeDecoderPair(ReferenceMatrix());
    AgreementTable sum = CountAgreementExactlyOnHalves(pair, 0, 40000);
    const AgreementTable rest = CountAgreementExactlyOnHalves(pair, 40000, 65536);
    for (int r = 0; r < kReportCount; ++r) {
        sum.byReference[r].agree += rest.byReference[r].agree;
        sum.byReference[r].disagree += rest.byReference[r].disagree;
    }
    EXPECT_EQ(sum, CountAgreementExactly(pair).table);
}

// Every block of one slice decoded by the library decoders themselves, block by block.
TEST(CountAgreementByBruteForce, EqualsTheLibraryDecodersBlockByBlock) {
    for (const auto& [name, matrix] : MatricesUnderTest()) {
        const DecoderPair pair = MakeDecoderPair(matrix);
        const BlockRange range{16, 0xA5C3};
        AgreementTable expected;
        for (CodeWord lo = 0; lo < 0x10000; ++lo) {
            const CodeWord block = range.prefix << 16 | lo;
            CodeWord reference = block;
            const auto result = blockcode::ReferenceDecode(reference);
            blockcode::CodeBits bits = blockcode::UnpackBits(block);
            const auto underTest = matrixdecoder::RomDecode(matrix, pair.rom, bits);
            const bool agree = matrixdecoder::ReportOf(underTest) == result &&
                               blockcode::PackBits(bits) == reference;
            auto& tally = expected.byReference[result];
            (agree ? tally.agree : tally.disagree) += 1;
        }
        EXPECT_EQ(CountAgreementByBruteForce(pair, range, 2), expected) << name;
    }
}

// The brute force decodes with the library's batch decoders, built from the matrix and the ROM:
// spoiling the per-syndrome tables the exact count reads changes the exact count only.
TEST(CountAgreementByBruteForce, DoesNotReadTheExactCountsTables) {
    DecoderPair pair = MakeDecoderPair(ReferenceMatrix());
    const BlockRange range{16, 0x1234};
    const AgreementTable before = CountAgreementByBruteForce(pair, range, 2);
    ASSERT_EQ(before, CountAgreementExactly(pair, range).table);
    pair.underTest.correction.fill(0);
    pair.reference.report.fill(Report::kNoError);
    EXPECT_NE(CountAgreementExactly(pair, range).table, before);
    EXPECT_EQ(CountAgreementByBruteForce(pair, range, 2), before);
}

TEST(CountAgreementByBruteForce, RefusesASliceSmallerThanAHighHalf) {
    EXPECT_THROW(CountAgreementByBruteForce(MakeDecoderPair(ReferenceMatrix()), {17, 0}),
                 std::invalid_argument);
}

}  // namespace
}  // namespace analysis
