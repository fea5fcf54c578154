// The one batch decoder on 32-bit blocks: the tables that fit the narrow kernels take them, and on
// every path decode blocks of every syndrome as the table does (the bench's reference decoder,
// the ROM's decoders of several matrices, narrower codes, tables of arbitrary entries); the
// tables that do not fit decode the same through the generic kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "linearcode/batch_table_decoder.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/table_decoder.h"
#include "test_matrices.h"

namespace linearcode {
namespace {

// 2^16 random blocks of the table's length, which reach each of its syndromes, and a few more
// so that the vector steps end on a partial one.
std::vector<std::uint32_t> BlocksOfEverySyndrome(const TableDecoder& table) {
    std::mt19937 random(32);
    const std::uint32_t mask =
        table.length() == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << table.length()) - 1;
    std::vector<std::uint32_t> blocks((1u << 16) + 77);
    std::set<std::uint32_t> seen;
    for (auto& block : blocks) {
        block = random() & mask;
        seen.insert(table.syndromeOf(Word::FromUint32(block)));
    }
    EXPECT_EQ(seen.size(), table.syndromeCount());
    return blocks;
}

// Every path, in place and apart, against Decode on each block, with `flagged` for a flagged
// syndrome's report.
void ExpectDecodesAsTheTable(const TableDecoder& table, bool narrow,
                             std::uint8_t flagged = kFlagged) {
    const BatchTableDecoder batch(table, flagged);
    EXPECT_EQ(batch.narrow(), narrow);
    const std::vector<std::uint32_t> received = BlocksOfEverySyndrome(table);
    for (const BatchPath path : RunnableBatchPaths()) {
        SCOPED_TRACE(std::string(BatchPathName(path)));
        const ForcedBatchPath forced(path);
        std::vector<std::uint32_t> corrected(received.size());
        std::vector<std::uint8_t> reports(received.size());
        batch.Decode(received, corrected, reports);
        std::vector<std::uint32_t> inPlace = received;
        std::vector<std::uint8_t> inPlaceReports(received.size());
        batch.Decode(inPlace, inPlaceReports);
        ASSERT_EQ(inPlace, corrected);
        ASSERT_EQ(inPlaceReports, reports);
        for (std::size_t i = 0; i < received.size(); ++i) {
            const Decoded expected = table.Decode(Word::FromUint32(received[i]));
            ASSERT_EQ(corrected[i], expected.word.toUint32()) << "block " << received[i];
            ASSERT_EQ(reports[i], expected.flagged() ? flagged : expected.report)
                << "block " << received[i];
        }
    }
}

TEST(NarrowKernels, DecodeAsTheReferenceTableWithEitherFlaggedReport) {
    const TableDecoder reference = BuildBoundedDistanceDecoder(MakePreset("bch-32-21"));
    ExpectDecodesAsTheTable(reference, true, 3);
    ExpectDecodesAsTheTable(reference, true);
    EXPECT_TRUE(BatchTableDecoder(reference, 3).narrowTables()->pairedSecond());
}

TEST(NarrowKernels, DecodeAsTheRomsTableOfEveryKindOfMatrix) {
    std::mt19937 random(11);
    const struct {
        const char* name;
        matrixdecoder::ParityMatrix matrix;
    } cases[] = {{"reference", testmatrices::ReferenceMatrix()},
                 {"swapped columns", testmatrices::SwappedMatrix()},
                 {"a duplicate column", testmatrices::DuplicateColumnMatrix()},
                 {"random", testmatrices::RandomMatrix(random)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> columns(32);
        for (int k = 0; k < 32; ++k)
            columns[static_cast<std::size_t>(k)] = c.matrix.syndromeOf(std::uint32_t{1} << k);
        const ParityCheckMatrix matrix(11, columns);
        ExpectDecodesAsTheTable(DecoderOfRom(matrix, BuildDecoderRom(matrix, 2, kBenchFieldBits)),
                                true, 3);
    }
}

// The kernels take n, r and the reports from the table: shorter blocks, fewer pieces of the
// outcome tables (one for r <= 7), and a single-error decoder.
TEST(NarrowKernels, DecodeNarrowerCodes) {
    for (const char* name : {"hamming-7-4", "hamming-8-4", "bch-15-7", "hsiao-22-16"}) {
        SCOPED_TRACE(name);
        ExpectDecodesAsTheTable(BuildBoundedDistanceDecoder(MakePreset(name)), true);
    }
}

// A decoder given by its entries, not a code's: toggles of no, one or two bits anywhere among the
// 32 (bits 0 and 31 reached), four reports of which none is its own code, and second bits that
// do not follow from the syndrome left after the first (no paired second bit).
TEST(NarrowKernels, DecodeArbitraryEntriesOfFourReports) {
    std::vector<std::uint32_t> columns(32);
    for (std::size_t k = 0; k < 32; ++k)
        columns[k] = static_cast<std::uint32_t>((k * 0x2C5 + 0x13) & 0x7FF);
    const TableDecoder table =
        TableDecoder::FromFunction(ParityCheckMatrix(11, columns), [](std::uint32_t s) {
            Word toggle;
            if (s % 3 != 0) toggle.flip(static_cast<int>(s % 32));
            if (s % 5 != 0 && (s * 7) % 33 != 32) toggle.flip(static_cast<int>((s * 7) % 33));
            const std::uint8_t reports[] = {7, 9, 200, kFlagged};
            return TableEntry{toggle, reports[s % 4]};
        });
    ExpectDecodesAsTheTable(table, true);
    EXPECT_FALSE(BatchTableDecoder(table).narrowTables()->pairedSecond());
}

// Two syndromes with the same first bit and the same syndrome left, but different second bits:
// no key tells them apart, so the second bit comes from its own table.
TEST(NarrowKernels, TakeTheSecondBitFromItsOwnTableWhereItDoesNotFollow) {
    const TableDecoder reference = BuildBoundedDistanceDecoder(MakePreset("bch-32-21"));
    const ParityCheckMatrix& matrix = reference.matrix();
    const std::uint32_t left = matrix.column(9);
    const std::uint32_t a = matrix.column(4) ^ left, b = matrix.column(5) ^ left;
    const TableDecoder contradicting = TableDecoder::FromFunction(matrix, [&](std::uint32_t s) {
        if (s == a || s == b) {
            Word toggle;
            toggle.flip(s == a ? 4 : 5);
            toggle.flip(s == a ? 9 : 10);
            return TableEntry{toggle, 2};
        }
        return reference.entry(s);
    });
    ExpectDecodesAsTheTable(contradicting, true, 3);
    EXPECT_FALSE(BatchTableDecoder(contradicting, 3).narrowTables()->pairedSecond());
}

// What the narrow kernels cannot hold decodes through the generic kernels, the same on 32-bit
// blocks: a longer code (no 32-bit blocks), the Golay codes (toggles of three bits, and twelve
// checks), toggles of three bits, five reports, twelve checks.
TEST(NarrowKernels, LeaveToTheGenericKernelsWhatTheyCannotHold) {
    EXPECT_FALSE(BatchTableDecoder(BuildBoundedDistanceDecoder(MakePreset("bch-63-51"))).narrow());
    for (const char* name : {"golay-23-12", "golay-24-12"}) {
        SCOPED_TRACE(name);
        ExpectDecodesAsTheTable(BuildBoundedDistanceDecoder(MakePreset(name)), false);
    }
    const ParityCheckMatrix bench = MakePreset("bch-32-21").matrix();
    const TableEntry threeBits{Word::FromUint32(0b111), 3};
    const TableEntry fifthReport{Word::FromUint32(0b1), 5};
    for (const TableEntry& entry : {threeBits, fifthReport}) {
        ExpectDecodesAsTheTable(
            TableDecoder::FromFunction(
                bench,
                [&](std::uint32_t s) {
                    return s == 7 ? entry : TableEntry{Word(), static_cast<std::uint8_t>(s % 4)};
                }),
            false);
    }
    std::vector<std::uint32_t> columns(32);
    std::mt19937 random(12);
    for (auto& c : columns) c = random() & 0xFFFu;
    ExpectDecodesAsTheTable(BuildBoundedDistanceDecoder(ParityCheckMatrix(12, columns), 1), false);
}

}  // namespace
}  // namespace linearcode
