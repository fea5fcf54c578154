// The bench's batch form compiled from core table decoders: on every path it decodes blocks of
// every syndrome as the table does, for the reference decoder and the ROM's decoders of several
// matrices; tables it cannot hold are refused.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "blockcode/batch_decode.h"
#include "linearcode/code_error.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/table_decoder.h"
#include "test_matrices.h"

namespace linearcode {
namespace {

// 2^16 random blocks, which reach each of the 2048 syndromes of a matrix of rank 11.
std::vector<blockcode::CodeWord> BlocksOfEverySyndrome(const TableDecoder& table) {
    std::mt19937 random(32);
    std::vector<blockcode::CodeWord> blocks(1u << 16);
    std::set<std::uint32_t> seen;
    for (auto& block : blocks) {
        block = random();
        seen.insert(table.syndromeOf(Word::FromUint32(block)));
    }
    EXPECT_EQ(seen.size(), table.syndromeCount());
    return blocks;
}

void ExpectDecodesAsTheTable(const TableDecoder& table) {
    const blockcode::SyndromeBatchDecoder batch = blockcode::CompileBatchDecoder(table);
    const std::vector<blockcode::CodeWord> received = BlocksOfEverySyndrome(table);
    for (const blockcode::BatchPath path : blockcode::RunnableBatchPaths()) {
        SCOPED_TRACE(std::string(blockcode::BatchPathName(path)));
        std::vector<blockcode::CodeWord> corrected(received.size());
        std::vector<std::uint8_t> results(received.size());
        batch.Decode(received, corrected, results, path);
        for (std::size_t i = 0; i < received.size(); ++i) {
            const Decoded expected = table.Decode(Word::FromUint32(received[i]));
            ASSERT_EQ(corrected[i], expected.word.toUint32()) << "block " << received[i];
            const unsigned result = expected.flagged() ? unsigned{blockcode::kRefUncorrectable}
                                                       : unsigned{expected.report};
            ASSERT_EQ(results[i], result) << "block " << received[i];
        }
    }
}

TEST(CompiledBatchDecoder, DecodesAsTheReferenceTable) {
    ExpectDecodesAsTheTable(BuildBoundedDistanceDecoder(MakePreset("bch-32-21")));
}

TEST(CompiledBatchDecoder, DecodesAsTheRomsTableOfEveryKindOfMatrix) {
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
            columns[static_cast<std::size_t>(k)] = c.matrix.syndromeOf(blockcode::CodeWord{1} << k);
        const ParityCheckMatrix matrix(11, columns);
        ExpectDecodesAsTheTable(DecoderOfRom(matrix, BuildDecoderRom(matrix, 2, kBenchFieldBits)));
    }
}

TEST(CompiledBatchDecoder, RefusesWhatTheBatchFormCannotHold) {
    EXPECT_THROW(
        blockcode::CompileBatchDecoder(BuildBoundedDistanceDecoder(MakePreset("bch-15-7"))),
        CodeError);
    const ParityCheckMatrix bench = MakePreset("bch-32-21").matrix();
    const TableEntry threeBits{Word::FromUint32(0b111), 3};
    const TableEntry report5{Word::FromUint32(0b1), 5};
    for (const TableEntry& entry : {threeBits, report5}) {
        EXPECT_THROW(blockcode::CompileBatchDecoder(TableDecoder::FromFunction(
                         bench, [&](std::uint32_t s) { return s == 7 ? entry : TableEntry{}; })),
                     CodeError);
    }
}

}  // namespace
}  // namespace linearcode
