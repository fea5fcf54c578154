// The syndrome-table decoders against the library decoders they stand for.
#include "analysis/syndrome_decoders.h"

#include <gtest/gtest.h>

#include <random>

#include "blockcode/reference_decoder.h"
#include "literal_algorithms.h"
#include "test_matrices.h"

namespace analysis {
namespace {

using testmatrices::MatrixFromColumns;
using testmatrices::ReferenceMatrix;

Report ReportOfRom(const matrixdecoder::RomDecodeResult& result) {
    if (!result.nonzero) return Report::kNoError;
    return result.count == 0 ? Report::kUncorrectable : static_cast<Report>(result.count);
}

// Random blocks and every block of weight 1 or 2 around random code blocks.
std::vector<CodeWord> SampleBlocks(std::mt19937& random) {
    std::vector<CodeWord> blocks;
    for (int n = 0; n < 20000; ++n) blocks.push_back(static_cast<CodeWord>(random()));
    const auto basis = CodeBlockBasis();
    for (int n = 0; n < 4; ++n) {
        CodeWord code = 0;
        for (const CodeWord b : basis) code ^= (random() & 1) ? b : 0;
        for (int i = 0; i < 32; ++i) {
            for (int j = i; j < 32; ++j) blocks.push_back(code ^ (1u << i) ^ (1u << j));
        }
    }
    return blocks;
}

TEST(ReferenceSyndromeDecoder, DecodesEveryBlockAsTheReferenceDecoder) {
    const SyndromeDecoder decoder = MakeReferenceDecoder();
    std::mt19937 random(5);
    for (const CodeWord block : SampleBlocks(random)) {
        CodeWord expected = block;
        const auto result = blockcode::ReferenceDecode(expected);
        ASSERT_EQ(Decode(decoder, block), (Decoded{expected, static_cast<Report>(result)}))
            << std::hex << block;
    }
}

TEST(TestSyndromeDecoder, DecodesEveryBlockAsTheRomDecoderOnEveryKindOfMatrix) {
    std::mt19937 random(7);
    std::vector<std::pair<std::string, ParityMatrix>> matrices = {{"reference", ReferenceMatrix()},
                                                                  {"all zero", ParityMatrix{}}};
    for (int n = 0; n < 6; ++n)
        matrices.emplace_back("random " + std::to_string(n), testmatrices::RandomMatrix(random));
    // Repeated and zero columns and a rank below 11: the cases where the ROM's "last match
    // wins" and the unreachable syndromes matter.
    std::array<std::uint16_t, 32> columns{};
    for (auto& c : columns) c = static_cast<std::uint16_t>(random() % 8);
    matrices.emplace_back("eight column values", MatrixFromColumns(columns));

    for (const auto& [name, matrix] : matrices) {
        const DecoderPair pair = MakeDecoderPair(matrix);
        matrixdecoder::SyndromeBits syndrome{};
        for (const CodeWord block : SampleBlocks(random)) {
            blockcode::CodeBits bits = blockcode::UnpackBits(block);
            matrixdecoder::ComputeSyndrome(matrix, bits, syndrome);
            ASSERT_EQ(SyndromeOf(pair.underTest, block), matrixdecoder::SyndromeIndexOf(syndrome))
                << name;
            const auto result = literal::RomDecode(matrix, pair.rom, bits);
            ASSERT_EQ(Decode(pair.underTest, block),
                      (Decoded{blockcode::PackBits(bits), ReportOfRom(result)}))
                << name << " block " << std::hex << block;
        }
    }
}

}  // namespace
}  // namespace analysis
