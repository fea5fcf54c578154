// Findings of `check` on the kinds of matrix an engineer is likely to hand it.
#include "analysis/matrix_check.h"

#include <gtest/gtest.h>

#include "blockcode/reference_decoder.h"
#include "linearcode/code_presets.h"
#include "test_matrices.h"

namespace analysis {
namespace {

using testmatrices::MatrixFromColumns;

using testmatrices::ReferenceColumns;

MatrixCheck CheckColumns(const std::array<std::uint16_t, 32>& columns) {
    return CheckMatrix(MakeDecoderPair(MatrixFromColumns(columns)));
}

TEST(CheckMatrix, FindsOnlyPosition32OnTheReferenceMatrix) {
    const MatrixCheck check = CheckColumns(ReferenceColumns());
    EXPECT_TRUE(check.checksTheCode());
    EXPECT_EQ(check.rank, 11);
    EXPECT_TRUE(check.zeroColumns.empty());
    EXPECT_TRUE(check.repeatedColumns.empty());
    EXPECT_TRUE(check.clashes.empty());
    EXPECT_EQ(check.pairsWithBadColumns, 0);
    // The single error at 32 in DecROM_A, and its 31 pairs, stored as A = 32 (the higher).
    ASSERT_EQ(check.entriesBeyondTheField.size(), 32u);
    for (const MatrixCheck::Entries& entry : check.entriesBeyondTheField)
        EXPECT_EQ(entry.entries[0], 32) << entry.syndrome;
}

TEST(CheckMatrix, NamesTheDataBitsOfSwappedColumnsAndKeepsTheirPairsApart) {
    const MatrixCheck check = CheckColumns(testmatrices::SwappedColumns());
    EXPECT_FALSE(check.checksTheCode());
    EXPECT_EQ(check.rank, 11);
    // A data bit's code block has a nonzero syndrome where it sets exactly one of 30 and 14.
    EXPECT_FALSE(check.dataBitsNotInKernel.empty());
    EXPECT_NE(std::find(check.dataBitsNotInKernel.begin(), check.dataBitsNotInKernel.end(), 30),
              check.dataBitsNotInKernel.end());
    EXPECT_TRUE(check.repeatedColumns.empty());
    EXPECT_TRUE(check.clashes.empty());
}

TEST(CheckMatrix, GroupsARepeatedColumnAndLeavesItsPairsOutOfTheClashes) {
    const auto columns = testmatrices::DuplicateColumn();
    const MatrixCheck check = CheckColumns(columns);
    EXPECT_FALSE(check.checksTheCode());
    ASSERT_EQ(check.repeatedColumns.size(), 1u);
    EXPECT_EQ(check.repeatedColumns[0].column, columns[7 - 1]);
    EXPECT_EQ(check.repeatedColumns[0].positions, (std::vector<int>{7, 3}));
    EXPECT_EQ(check.pairsWithBadColumns, 2 * 30 + 1);
}

TEST(CheckMatrix, FindsZeroColumnsARankBelow11AndASingleErrorSharingAPairsSyndrome) {
    auto zero = ReferenceColumns();
    zero[5 - 1] = 0;
    zero[9 - 1] = 0;
    EXPECT_EQ(CheckColumns(zero).zeroColumns, (std::vector<int>{9, 5}));

    // Row 11 replaced by row 10: every code block still has syndrome 0, but the rank is 10.
    ParityMatrix lowRank = MatrixFromColumns(ReferenceColumns());
    lowRank.setRow(11, lowRank.row(10));
    const MatrixCheck rank10 = CheckMatrix(MakeDecoderPair(lowRank));
    EXPECT_EQ(rank10.rank, 10);
    EXPECT_TRUE(rank10.dataBitsNotInKernel.empty());
    EXPECT_FALSE(rank10.checksTheCode());

    auto clash = ReferenceColumns();
    clash[20 - 1] = static_cast<std::uint16_t>(clash[2 - 1] ^ clash[1 - 1]);
    const MatrixCheck check = CheckColumns(clash);
    const auto found =
        std::find_if(check.clashes.begin(), check.clashes.end(),
                     [&](const MatrixCheck::Clash& c) { return c.syndrome == clash[20 - 1]; });
    ASSERT_NE(found, check.clashes.end());
    using linearcode::Word;
    EXPECT_EQ(found->patterns,
              (std::vector<Word>{Word::FromUint32(BitOfPosition(20)),
                                 Word::FromUint32(BitOfPosition(2) | BitOfPosition(1))}));
    // A matching column wins over every pair.
    EXPECT_EQ(found->entries, (std::vector<std::uint8_t>{20, 0}));
}

// Another code's findings, where the bench's sizes would hide a wrong length or field: an
// extended Hamming code whose 3-bit field cannot carry position 8, and the same code with a zero
// column and a repeated one, its ROM of two tables looked at for clashes.
TEST(CheckCodeMatrix, FindsTheColumnsClashesAndUnreadablePositionsOfAnyCode) {
    const linearcode::LinearCode code = linearcode::MakePreset("hamming-8-4");
    const linearcode::ParityCheckMatrix& matrix = code.matrix();
    const MatrixCheck clean =
        CheckCodeMatrix(code, matrix, linearcode::BuildDecoderRom(matrix, 1, 3));
    EXPECT_TRUE(clean.checksTheCode());
    EXPECT_TRUE(clean.zeroColumns.empty());
    EXPECT_TRUE(clean.repeatedColumns.empty());
    EXPECT_FALSE(clean.pairsChecked);
    ASSERT_EQ(clean.unreadable.size(), 1u);
    EXPECT_EQ(clean.unreadable[0].position, 8);
    EXPECT_EQ(clean.unreadable[0].entries, (std::vector<int>{1}));  // the single error at 8
    ASSERT_EQ(clean.entriesBeyondTheField.size(), 1u);
    EXPECT_EQ(clean.entriesBeyondTheField[0].syndrome, matrix.columnOfPosition(8));
    EXPECT_EQ(clean.entriesBeyondTheField[0].entries, (std::vector<std::uint8_t>{8}));

    std::vector<std::uint32_t> columns = matrix.columns();
    columns[linearcode::IndexOfPosition(8, 2)] = 0;
    columns[linearcode::IndexOfPosition(8, 6)] = matrix.columnOfPosition(7);
    const linearcode::ParityCheckMatrix damaged(matrix.checks(), columns);
    const MatrixCheck check =
        CheckCodeMatrix(code, damaged, linearcode::BuildDecoderRom(damaged, 2));
    EXPECT_FALSE(check.checksTheCode());
    EXPECT_FALSE(check.dataBitsNotInKernel.empty());
    EXPECT_TRUE(
        std::is_sorted(check.dataBitsNotInKernel.rbegin(), check.dataBitsNotInKernel.rend()));
    for (const int position : check.dataBitsNotInKernel)
        EXPECT_TRUE(code.isData(linearcode::IndexOfPosition(8, position))) << position;
    EXPECT_EQ(check.zeroColumns, (std::vector<int>{2}));
    ASSERT_EQ(check.repeatedColumns.size(), 1u);
    EXPECT_EQ(check.repeatedColumns[0].column, matrix.columnOfPosition(7));
    EXPECT_EQ(check.repeatedColumns[0].positions, (std::vector<int>{7, 6}));
    EXPECT_TRUE(check.pairsChecked);
    // Of the 28 pairs, those of the five good positions 8, 5, 4, 3 and 1 are looked at.
    EXPECT_EQ(check.otherPairs, 10);
    EXPECT_EQ(check.pairsWithBadColumns, 18);
    EXPECT_TRUE(check.unreadable.empty());  // a 4-bit field reads 1 to 8
    // An extended Hamming code gives a pair the syndrome of another pair: every clash lists
    // patterns of the good positions only, all of its syndrome, and the two entries stored there.
    EXPECT_FALSE(check.clashes.empty());
    const linearcode::Word bad = linearcode::Word::Bit(linearcode::IndexOfPosition(8, 2)) |
                                 linearcode::Word::Bit(linearcode::IndexOfPosition(8, 6)) |
                                 linearcode::Word::Bit(linearcode::IndexOfPosition(8, 7));
    for (const MatrixCheck::Clash& clash : check.clashes) {
        EXPECT_GE(clash.patterns.size(), 2u);
        EXPECT_EQ(clash.entries.size(), 2u);
        for (const linearcode::Word& pattern : clash.patterns) {
            EXPECT_TRUE((pattern & bad).none()) << clash.syndrome;
            std::uint32_t syndrome = 0;
            linearcode::ForEachBit(pattern, [&](int i) { syndrome ^= damaged.column(i); });
            EXPECT_EQ(syndrome, clash.syndrome);
        }
    }
}

// The ROM's 2^12 entries in chunks on several workers, through a 5-bit field that cannot carry
// positions 32 to 63: the same findings, the entries beyond the field in the order of their
// syndromes.
TEST(CheckCodeMatrix, FindsTheSameOnAnyNumberOfThreads) {
    const linearcode::LinearCode code = linearcode::MakePreset("bch-63-51");
    std::vector<std::uint32_t> columns = code.matrix().columns();
    columns[3] = columns[4];
    const linearcode::ParityCheckMatrix matrix(code.checkCount(), columns);
    const linearcode::DecoderRom rom = linearcode::BuildDecoderRom(matrix, 2, 5);
    const MatrixCheck one = CheckCodeMatrix(code, matrix, rom);
    ASSERT_FALSE(one.entriesBeyondTheField.empty());
    EXPECT_TRUE(
        std::is_sorted(one.entriesBeyondTheField.begin(), one.entriesBeyondTheField.end(),
                       [](const auto& a, const auto& b) { return a.syndrome < b.syndrome; }));
    EXPECT_EQ(CheckCodeMatrix(code, matrix, rom, 3), one);
    EXPECT_EQ(CheckCodeMatrix(code, matrix, rom, 16), one);
}

}  // namespace
}  // namespace analysis
