#include "matrixdecoder/batch_decode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_blocks.h"
#include "test_matrices.h"

namespace linearcode {
void PrintTo(BatchPath path, std::ostream* out) { *out << BatchPathName(path); }
}  // namespace linearcode

namespace matrixdecoder {
namespace {

using blockcode::CodeWord;
using linearcode::BatchPath;

struct Case {
    std::string name;
    ParityMatrix matrix;
    DecoderRom rom;
};

DecoderRom Built(const ParityMatrix& matrix) {
    DecoderRom rom;
    BuildDecoderRom(matrix, rom);
    return rom;
}

// The reference matrix, random ones, and broken ones: a repeated column, a zero column, a
// matrix of rank 1; then ROMs no build gives, whose entries have bits above the position field
// and name the same position twice.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    const ParityMatrix reference = testmatrices::ReferenceMatrix();
    cases.push_back({"reference", reference, Built(reference)});
    std::mt19937 random(12);
    for (int n = 0; n < 3; ++n) {
        const ParityMatrix matrix = testmatrices::RandomMatrix(random);
        cases.push_back({"random #" + std::to_string(n), matrix, Built(matrix)});
    }
    std::array<std::uint16_t, 32> columns{};
    for (int a = 1; a <= 32; ++a) columns[a - 1] = reference.column(a);
    auto broken = columns;
    broken[2] = broken[6];
    broken[20] = 0;
    const ParityMatrix repeated = testmatrices::MatrixFromColumns(broken);
    cases.push_back({"repeated and zero column", repeated, Built(repeated)});
    std::array<std::uint16_t, 32> rankOne{};
    for (int a = 1; a <= 32; a += 3) rankOne[a - 1] = 0x5A1;
    const ParityMatrix lowRank = testmatrices::MatrixFromColumns(rankOne);
    cases.push_back({"rank 1", lowRank, Built(lowRank)});
    DecoderRom garbage;
    for (int s = 0; s < kSyndromeCount; ++s) {
        garbage.decRomA[s] = static_cast<std::uint8_t>(random());
        garbage.decRomB[s] =
            static_cast<std::uint8_t>(s % 7 == 0 ? garbage.decRomA[s] ^ 0x60 : random());
    }
    cases.push_back({"reference matrix, random ROM bytes", reference, garbage});
    return cases;
}

// Every error pattern of weight 0..3 on two random code blocks, then random blocks.
std::vector<CodeWord> Blocks(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<CodeWord> words;
    testblocks::AppendErrorPatternsOnCodeWords(2, random, words);
    for (int n = 0; n < 100'003; ++n) words.push_back(random());
    return words;
}

class BatchDecoderUnderTestOnPath : public testing::TestWithParam<BatchPath> {};

TEST_P(BatchDecoderUnderTestOnPath, EqualsRomDecodeBlockByBlock) {
    const std::vector<CodeWord> received = Blocks(13);
    const linearcode::ForcedBatchPath forced(GetParam());
    for (const Case& c : Cases()) {
        const BatchDecoderUnderTest decoder(c.matrix, c.rom);
        EXPECT_TRUE(decoder.batch().narrow()) << c.name;
        std::vector<CodeWord> words = received;
        std::vector<std::uint8_t> reports(words.size(), 0xEE);
        decoder.Decode(words, reports);
        // Into a second span, the received blocks kept: the same as in place.
        std::vector<CodeWord> corrected(received.size());
        std::vector<std::uint8_t> reportsBeside(received.size(), 0xEE);
        decoder.Decode(std::span<const CodeWord>(received), corrected, reportsBeside);
        ASSERT_EQ(corrected, words) << c.name;
        ASSERT_EQ(reportsBeside, reports) << c.name;
        for (std::size_t i = 0; i < received.size(); ++i) {
            blockcode::CodeBits bits = blockcode::UnpackBits(received[i]);
            const std::uint8_t report = ReportOf(RomDecode(c.matrix, c.rom, bits));
            ASSERT_EQ(words[i], blockcode::PackBits(bits))
                << c.name << ", block " << i << " received 0x" << std::hex << received[i];
            ASSERT_EQ(reports[i], report)
                << c.name << ", block " << i << " received 0x" << std::hex << received[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRunnablePath, BatchDecoderUnderTestOnPath,
                         testing::ValuesIn(linearcode::RunnableBatchPaths()),
                         [](const testing::TestParamInfo<BatchPath>& info) {
                             std::string name;
                             for (const char c : linearcode::BatchPathName(info.param)) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                             return name;
                         });

}  // namespace
}  // namespace matrixdecoder
