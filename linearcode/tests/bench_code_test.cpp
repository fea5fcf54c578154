// The core's bch-32-21 against the bench's own code: the same parity-check matrix bit for bit,
// the same code blocks and weight distribution, and the bench's reference decoder equal to the
// bounded-distance and the algebraic table decoders.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <random>
#include <string>
#include <vector>

#include "blockcode/encoder.h"
#include "blockcode/reference_decoder.h"
#include "linearcode/bch_decoder.h"
#include "linearcode/code_presets.h"
#include "linearcode/table_decoder.h"
#include "linearcode/weight_distribution.h"
#include "test_matrices.h"

namespace linearcode {
namespace {

// The bench's code block of 21 data bits (bit j = data index j).
blockcode::CodeWord EncodeLikeTheBench(std::uint32_t data) {
    blockcode::CodeBits bits = blockcode::UnpackBits(data);
    blockcode::EncodeBCH(bits);
    return blockcode::PackBits(bits);
}

TEST(BenchCode, ThePolynomialAndThePresetAreTheReferenceMatrixBitForBit) {
    const LinearCode preset = MakePreset("bch-32-21");
    const LinearCode poly = MakeCode("poly:0x769,31,+parity");
    EXPECT_EQ(poly.matrix(), preset.matrix());
    EXPECT_EQ(poly.name(), "poly:0x769,31,+parity");
    // Row r is the reference decoder's r-th check mask; column of position a is the reference
    // matrix's column a.
    for (int r = 1; r <= 11; ++r)
        EXPECT_EQ(preset.parityRow(r),
                  Word::FromUint32(blockcode::RefCheckMasks[static_cast<std::size_t>(r - 1)]))
            << r;
    const auto reference = testmatrices::ReferenceMatrix();
    for (int a = 1; a <= 32; ++a)
        EXPECT_EQ(preset.matrix().columnOfPosition(a), reference.column(a)) << a;
    // The row texts are the data lines of the bench's matrix file.
    const std::string file = testmatrices::ReferenceMatrixFile("\n");
    std::string rows = "; reference parity-check matrix\n";
    for (int r = 1; r <= 11; ++r) rows += RowText(preset.matrix(), r) + "\n";
    EXPECT_EQ(rows, file);

    EXPECT_EQ(preset.dataIndices().size(), 21u);
    for (int i = 0; i < 21; ++i) EXPECT_TRUE(preset.isData(i)) << i;
    EXPECT_EQ(preset.nameOfPosition(32), "d0");
    EXPECT_EQ(preset.nameOfPosition(11), "c0");
    EXPECT_EQ(preset.nameOfPosition(1), "p");
}

TEST(BenchCode, EncodesAsTheBenchAndComputesItsSyndromes) {
    const LinearCode code = MakePreset("bch-32-21");
    const auto reference = testmatrices::ReferenceMatrix();
    std::mt19937 random(32);
    for (int trial = 0; trial < 2000; ++trial) {
        const std::uint32_t data = trial < 21 ? 1u << trial : random() & 0x1FFFFFu;
        const blockcode::CodeWord block = EncodeLikeTheBench(data);
        EXPECT_EQ(code.Encode(Word::FromUint32(data)), Word::FromUint32(block)) << data;
        EXPECT_EQ(code.syndromeOf(Word::FromUint32(block)), 0u) << data;
        const std::uint32_t word = random();
        EXPECT_EQ(code.syndromeOf(Word::FromUint32(word)), reference.syndromeOf(word)) << word;
    }
}

TEST(BenchCode, HasTheWeightDistributionOfTheBenchsCodeBlocks) {
    // The 2^21 blocks of the bench's encoder, walked in Gray code order over its blocks of one
    // data bit.
    std::array<blockcode::CodeWord, 21> basis{};
    for (int j = 0; j < 21; ++j) basis[static_cast<std::size_t>(j)] = EncodeLikeTheBench(1u << j);
    std::vector<std::uint64_t> counts(33);
    blockcode::CodeWord block = 0;
    for (std::uint32_t i = 0;;) {
        ++counts[static_cast<std::size_t>(std::popcount(block))];
        if (++i == 1u << 21) break;
        block ^= basis[static_cast<std::size_t>(std::countr_zero(i))];
    }
    EXPECT_EQ(WeightDistribution(MakePreset("bch-32-21")),
              std::vector<ExactCount>(counts.begin(), counts.end()));
}

// The bench's reference decoder as a table: its outcome on a word of every syndrome.
TableDecoder ReferenceDecoderTable(const LinearCode& code) {
    return TableDecoder::FromFunction(code.matrix(), [&](std::uint32_t s) {
        const blockcode::CodeWord received = code.WordOfSyndrome(s).toUint32();
        blockcode::CodeWord word = received;
        const std::uint16_t result = blockcode::ReferenceDecode(word);
        return TableEntry{
            Word::FromUint32(word ^ received),
            result == blockcode::kRefUncorrectable ? kFlagged : static_cast<std::uint8_t>(result)};
    });
}

TEST(BenchCode, TheReferenceDecoderIsTheBoundedDistanceAndTheAlgebraicDecoder) {
    const LinearCode code = MakePreset("bch-32-21");
    const TableDecoder reference = ReferenceDecoderTable(code);
    const TableDecoder bounded = BuildBoundedDistanceDecoder(code);
    EXPECT_EQ(FirstDifference(reference, bounded), std::nullopt);
    EXPECT_EQ(FirstDifference(reference, BuildAlgebraicDecoder(code)), std::nullopt);

    // And block by block: every pattern of up to three errors on a few code blocks, through the
    // table's own syndrome and through the algebraic decoder's.
    std::vector<blockcode::CodeWord> patterns = {0};
    for (int i = 0; i < 32; ++i) {
        patterns.push_back(1u << i);
        for (int j = i + 1; j < 32; ++j) {
            patterns.push_back(1u << i | 1u << j);
            for (int k = j + 1; k < 32; ++k) patterns.push_back(1u << i | 1u << j | 1u << k);
        }
    }
    ASSERT_EQ(patterns.size(), 1u + 32u + 496u + 4960u);
    const BchDecoder bch(code);
    std::mt19937 random(21);
    for (int trial = 0; trial < 3; ++trial) {
        const blockcode::CodeWord sent = EncodeLikeTheBench(random() & 0x1FFFFFu);
        for (const blockcode::CodeWord pattern : patterns) {
            const Word received = Word::FromUint32(sent ^ pattern);
            blockcode::CodeWord word = sent ^ pattern;
            const std::uint16_t result = blockcode::ReferenceDecode(word);
            const Decoded expected{Word::FromUint32(word), result == blockcode::kRefUncorrectable
                                                               ? kFlagged
                                                               : static_cast<std::uint8_t>(result)};
            ASSERT_EQ(bounded.Decode(received), expected) << pattern;
            ASSERT_EQ(bch.Decode(received), expected) << pattern;
        }
    }
}

}  // namespace
}  // namespace linearcode
