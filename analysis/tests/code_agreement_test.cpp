// The exact agreement of any code against the brute force over all 2^n blocks of small codes,
// with good and broken decoders under test, and against the bench's batch decoders on the
// (32,21) code.
#include "analysis/code_agreement.h"

#include <gtest/gtest.h>

#include "analysis/agreement.h"
#include "analysis/bench_table_decoders.h"
#include "code_test_decoders.h"
#include "test_matrices.h"

namespace analysis {
namespace {

using namespace codetests;

void ExpectSameTables(const CodeAgreement& exact, const CodeAgreement& brute,
                      const std::string& name) {
    ASSERT_EQ(exact.byCount.size(), brute.byCount.size()) << name;
    for (std::size_t report = 0; report < exact.byCount.size(); ++report)
        EXPECT_EQ(exact.byCount[report], brute.byCount[report]) << name << ", count " << report;
    EXPECT_EQ(exact.flagged, brute.flagged) << name << ", flagged";
}

TEST(CountCodeAgreement, EqualsTheBruteForceOverEveryBlock) {
    for (const char* preset :
         {"hamming-7-4", "hamming-8-4", "bch-15-7", "hsiao-22-16", "golay-23-12", "golay-24-12"}) {
        const LinearCode code = linearcode::MakePreset(preset);
        const TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
        for (const NamedDecoder& underTest : DecodersUnderTest(code)) {
            const std::string name = std::string(preset) + ", " + underTest.name;
            const CodeAgreement exact = CountCodeAgreement(reference, underTest.decoder);
            ExpectSameTables(exact, AgreementByBruteForce(reference, underTest.decoder), name);
            EXPECT_EQ(exact.total().blocks(), Count(1) << code.length()) << name;
        }
    }
}

// Longer codes on ranges of 2^20 blocks: the base on the fixed indices random, or zero.
TEST(CountCodeAgreement, EqualsTheBruteForceOnRangesOfLongerCodes) {
    std::mt19937_64 random(63);
    for (const char* preset : {"bch-63-51", "hsiao-39-32", "hsiao-72-64"}) {
        const LinearCode code = linearcode::MakePreset(preset);
        const TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
        const int n = code.length();
        const Word fixed = Word::FirstBits(n) & ~Word::FirstBits(20);
        for (const NamedDecoder& underTest : DecodersUnderTest(code)) {
            for (const Word& base : {Word(), Word(random(), random()) & fixed}) {
                const CodeBlockRange range{20, base};
                const std::string name = std::string(preset) + ", " + underTest.name + ", base " +
                                         linearcode::TextOfWord(base, n);
                const CodeAgreement exact = CountCodeAgreement(reference, underTest.decoder, range);
                ExpectSameTables(exact, AgreementByBruteForce(reference, underTest.decoder, range),
                                 name);
                EXPECT_EQ(exact.total().blocks(), Count(1) << 20) << name;
                // The walk split among workers, in chunks of 1024 reference syndromes.
                EXPECT_EQ(
                    CountCodeAgreement(reference, underTest.decoder, range, kDefaultMemoryLimit, 3),
                    exact)
                    << name << ", 3 threads";
            }
        }
    }
    const TableDecoder seven =
        linearcode::BuildBoundedDistanceDecoder(linearcode::MakePreset("hamming-7-4"));
    EXPECT_THROW(CountCodeAgreement(seven, seven, CodeBlockRange{3, Word::Bit(2)}),
                 std::invalid_argument);
    EXPECT_THROW(CountCodeAgreement(seven, seven, CodeBlockRange{3, Word::Bit(7)}),
                 std::invalid_argument);
}

TEST(CountCodeAgreement, ADecoderAgreesWithItselfOnEveryBlock) {
    const LinearCode code = linearcode::MakePreset("hsiao-72-64");
    const TableDecoder decoder = linearcode::BuildBoundedDistanceDecoder(code);
    const CodeAgreement agreement = CountCodeAgreement(decoder, decoder);
    EXPECT_EQ(agreement.stackedRank, 8);
    EXPECT_EQ(agreement.testCosetDimension, 0);
    ASSERT_EQ(agreement.byCount.size(), 2u);
    // A zero syndrome (2^64 blocks), a single error (72 * 2^64), and the rest flagged.
    EXPECT_EQ(agreement.byCount[0], (AgreementCounts{Count(1) << 64, 0, 0}));
    EXPECT_EQ(agreement.byCount[1], (AgreementCounts{Count(72) << 64, 0, 0}));
    EXPECT_EQ(agreement.flagged, (AgreementCounts{Count(256 - 73) << 64, 0, 0}));
    EXPECT_EQ(agreement.total().blocks(), Count(1) << 72);
}

// The bench's code through the core, held against the brute force of the bench's batch decoders
// (the reference's and the one built from the matrix and its ROM) on slices of 2^16 blocks, and
// over all blocks by its class sizes.
TEST(CountCodeAgreement, EqualsTheBatchDecodersOnThe32_21Code) {
    using testmatrices::MatrixFromColumns;
    auto damaged = testmatrices::DuplicateColumn();
    damaged[20 - 1] = 0;
    std::mt19937 random(5);
    const std::vector<std::pair<std::string, ParityMatrix>> matrices = {
        {"reference", testmatrices::ReferenceMatrix()},
        {"swapped", testmatrices::SwappedMatrix()},
        {"duplicate column", testmatrices::DuplicateColumnMatrix()},
        {"damaged", MatrixFromColumns(damaged)},
        {"random", testmatrices::RandomMatrix(random)},
    };
    for (const auto& [name, matrix] : matrices) {
        const DecoderPair pair = MakeDecoderPair(matrix);
        const TableDecoder reference = TableDecoderOf(pair.reference);
        const TableDecoder underTest = TableDecoderOf(pair.underTest);
        const CodeAgreement all = CountCodeAgreement(reference, underTest);
        EXPECT_EQ(all.total().blocks(), Count(1) << 32) << name;
        EXPECT_EQ(all.blocksPerPair(), Count(1) << (32 - all.stackedRank)) << name;
        ASSERT_EQ(all.byCount.size(), 3u) << name;
        for (const CodeWord prefix : {0x0000u, 0xA5C3u, 0xFFFFu}) {
            const BlockRange slice{16, prefix};
            EXPECT_EQ(
                AgreementTableOf(CountCodeAgreement(reference, underTest, CodeRangeOf(slice))),
                CountAgreementByBruteForce(pair, slice, 2))
                << name << ", prefix " << prefix;
        }
    }
}

TEST(CountCodeAgreement, RefusesDecodersOfDifferentLengthsAndTablesAboveTheLimit) {
    const TableDecoder seven =
        linearcode::BuildBoundedDistanceDecoder(linearcode::MakePreset("hamming-7-4"));
    const TableDecoder eight =
        linearcode::BuildBoundedDistanceDecoder(linearcode::MakePreset("hamming-8-4"));
    EXPECT_THROW(CountCodeAgreement(seven, eight), std::invalid_argument);
    try {
        CountCodeAgreement(seven, seven, 100);
        ADD_FAILURE() << "no refusal";
    } catch (const MemoryLimitError& error) {
        EXPECT_EQ(error.bytesNeeded(), CodeAgreementBytes(3));
        EXPECT_EQ(error.limit(), 100u);
        EXPECT_NE(std::string(error.what()).find(std::to_string(CodeAgreementBytes(3))),
                  std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace analysis
