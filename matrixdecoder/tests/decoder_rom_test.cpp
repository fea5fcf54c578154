#include "matrixdecoder/decoder_rom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "blockcode/encoder.h"
#include "blockcode/reference_decoder.h"
#include "linearcode/code_error.h"
#include "literal_algorithms.h"
#include "test_matrices.h"

namespace matrixdecoder {
namespace {

using testmatrices::MatrixFromColumns;
using testmatrices::ReferenceMatrix;

DecoderRom Built(const ParityMatrix& matrix) {
    DecoderRom rom;
    BuildDecoderRom(matrix, rom);
    return rom;
}

DecoderRom BuiltLiterally(const ParityMatrix& matrix, std::vector<int>* progress = nullptr) {
    DecoderRom rom;
    literal::BuildDecoderRom(matrix, rom, [&](int percent) {
        if (progress) progress->push_back(percent);
    });
    return rom;
}

void ExpectSameRom(const ParityMatrix& matrix, const std::string& what) {
    const DecoderRom fast = Built(matrix);
    const DecoderRom slow = BuiltLiterally(matrix);
    ASSERT_EQ(fast.decRomA, slow.decRomA) << what;
    ASSERT_EQ(fast.decRomB, slow.decRomB) << what;
}

TEST(BuildDecoderRom, EqualsTheLiteralLoopsOnEveryKindOfMatrix) {
    ExpectSameRom(ReferenceMatrix(), "reference");
    ExpectSameRom(ParityMatrix{}, "all zero");

    std::mt19937 random(2024);
    for (int n = 0; n < 1000; ++n) {
        ExpectSameRom(testmatrices::RandomMatrix(random), "random #" + std::to_string(n));
    }
    // Random matrices almost never repeat a column; force duplicates, zero columns and
    // columns equal to a pair's XOR, the cases where "last match wins" decides.
    for (int n = 0; n < 300; ++n) {
        std::vector<std::uint16_t> pool(1 + random() % 12);
        for (auto& value : pool) value = static_cast<std::uint16_t>(random() % 2048);
        std::array<std::uint16_t, 32> columns{};
        for (auto& c : columns) c = pool[random() % pool.size()];
        columns[random() % 32] = 0;
        columns[random() % 32] =
            static_cast<std::uint16_t>(columns[random() % 32] ^ columns[random() % 32]);
        ExpectSameRom(MatrixFromColumns(columns), "duplicate columns #" + std::to_string(n));
    }
}

// The percentages a caller shows for the build are those the literal loops report after each
// index, floating-point formula and all: 0..99, never 100.
TEST(BuildDecoderRom, PercentAfterEachIndexIsTheLiteralLoopsProgress) {
    std::vector<int> progress;
    BuiltLiterally(ReferenceMatrix(), &progress);
    ASSERT_EQ(progress.size(), 2048u);
    for (int s = 0; s < 2048; ++s) ASSERT_EQ(BuildPercentAfter(s), progress[s]) << s;
    EXPECT_EQ(BuildPercentAfter(2047), 99);
}

TEST(BuildDecoderRom, ReferenceMatrixStoresSinglesAndPairsHighPositionFirst) {
    const DecoderRom rom = Built(ReferenceMatrix());
    const auto nonzero = [](const auto& table) {
        return std::count_if(table.begin(), table.end(), [](std::uint8_t e) { return e != 0; });
    };
    EXPECT_EQ(nonzero(rom.decRomA), 528);
    EXPECT_EQ(nonzero(rom.decRomB), 496);
    for (int p = 1; p <= 32; ++p) {
        const unsigned column = blockcode::RefColumnSyndromes[blockcode::IndexOfPosition(p)];
        EXPECT_EQ(rom.decRomA[column], p);
        EXPECT_EQ(rom.decRomB[column], 0);
        for (int q = p + 1; q <= 32; ++q) {
            const unsigned pair =
                column ^ blockcode::RefColumnSyndromes[blockcode::IndexOfPosition(q)];
            EXPECT_EQ(rom.decRomA[pair], q);
            EXPECT_EQ(rom.decRomB[pair], p);
        }
    }
}

TEST(BuildDecoderRom, AllZeroMatrixLeavesOnlyPosition32AtIndexZero) {
    const DecoderRom rom = Built(ParityMatrix{});
    EXPECT_EQ(rom.decRomA[0], 32);
    for (int s = 0; s < 2048; ++s) {
        if (s != 0) {
            ASSERT_EQ(rom.decRomA[s], 0);
        }
        ASSERT_EQ(rom.decRomB[s], 0);
    }
}

// Against the reference decoder, with the reference matrix: every single and double error
// agrees, except that position 32 does not fit the 5-bit field and so is never corrected.
TEST(RomDecode, AgreesWithTheReferenceDecoderSaveForPosition32) {
    const ParityMatrix matrix = ReferenceMatrix();
    const DecoderRom rom = Built(matrix);
    std::mt19937 random(77);
    for (int n = 0; n < 8; ++n) {
        CodeBits code = blockcode::UnpackBits(random());
        blockcode::EncodeBCH(code);
        CodeBits bits = code;
        EXPECT_EQ(RomDecode(matrix, rom, bits).nonzero, false);
        for (int p = 1; p <= 32; ++p) {
            CodeBits received = code;
            received[blockcode::IndexOfPosition(p)] ^= 1;
            for (int q = p; q <= 32; ++q) {
                if (q != p) received[blockcode::IndexOfPosition(q)] ^= 1;
                bits = received;
                const RomDecodeResult result = RomDecode(matrix, rom, bits);
                blockcode::CodeWord word = blockcode::PackBits(received);
                const int reference = blockcode::ReferenceDecode(word);
                ASSERT_TRUE(result.nonzero);
                if (q == 32) {  // position 32 stays wrong, the other one (if any) is corrected
                    CodeBits expected = code;
                    expected[0] ^= 1;
                    ASSERT_EQ(result.count, p == 32 ? 0 : 1) << p << ',' << q;
                    ASSERT_EQ(bits, expected) << p << ',' << q;
                } else {
                    ASSERT_EQ(result.count, reference) << p << ',' << q;
                    ASSERT_EQ(bits, code) << p << ',' << q;
                    ASSERT_EQ(blockcode::UnpackBits(word), code);
                }
                if (q != p) received[blockcode::IndexOfPosition(q)] ^= 1;
            }
        }
    }
}

TEST(RomDecode, EqualsTheLiteralDecoderOnRandomBlocksAndMatrices) {
    std::mt19937 random(5);
    for (int m = 0; m < 20; ++m) {
        const ParityMatrix matrix = testmatrices::RandomMatrix(random);
        const DecoderRom rom = Built(matrix);
        for (int n = 0; n < 2000; ++n) {
            CodeBits fast = blockcode::UnpackBits(random());
            CodeBits slow = fast;
            const RomDecodeResult f = RomDecode(matrix, rom, fast);
            const RomDecodeResult s = literal::RomDecode(matrix, rom, slow);
            ASSERT_EQ(f.count, s.count);
            ASSERT_EQ(f.nonzero, s.nonzero);
            ASSERT_EQ(f.syndrome, s.syndrome);
            ASSERT_EQ(fast, slow);
        }
    }
}

// The bench's two tables are the core's ROM of the five-bit field, carried over entry for entry
// (a stored 32 included); a core ROM of another shape is not the bench's.
TEST(CoreRom, IsTheBenchsTablesAndOnlyOfTheirShape) {
    DecoderRom rom = Built(ReferenceMatrix());
    rom.decRomB[7] = 0xE0;  // bits beyond the field are kept as stored
    const linearcode::DecoderRom core = CoreRomOf(rom);
    EXPECT_EQ(core.length, 32);
    EXPECT_EQ(core.fieldBits, 5);
    ASSERT_EQ(core.tables.size(), 2u);
    EXPECT_TRUE(std::ranges::equal(core.tables[0], rom.decRomA));
    EXPECT_TRUE(std::ranges::equal(core.tables[1], rom.decRomB));
    EXPECT_EQ(BenchRomOf(core), rom);

    linearcode::DecoderRom three = core;
    three.tables.push_back(three.tables[0]);
    linearcode::DecoderRom shortTable = core;
    shortTable.tables[1].pop_back();
    for (const linearcode::DecoderRom& other : {three, shortTable})
        EXPECT_THROW(BenchRomOf(other), linearcode::CodeError);
}

TEST(RomDecode, EmptyRomCorrectsNothing) {
    const ParityMatrix matrix = ReferenceMatrix();
    CodeBits bits = blockcode::BitsFromText("001");
    const RomDecodeResult result = RomDecode(matrix, DecoderRom{}, bits);
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(result.nonzero);
    EXPECT_EQ(bits, blockcode::BitsFromText("001"));
}

}  // namespace
}  // namespace matrixdecoder
