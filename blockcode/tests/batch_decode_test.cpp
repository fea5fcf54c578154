#include "blockcode/batch_decode.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "blockcode/reference_decoder.h"
#include "test_blocks.h"

namespace blockcode {

namespace {

using linearcode::BatchPath;
using linearcode::BatchPathName;
using linearcode::BatchPathRuns;
using linearcode::ForcedBatchPath;
using linearcode::RunnableBatchPaths;

using testblocks::RandomCodeWord;

// Every error pattern of weight 0..3 on each of a few random code blocks: 5489 blocks each, so
// the vector paths also end on a partial step.
std::vector<CodeWord> ErrorPatternsOnCodeWords(int codeWords, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<CodeWord> words;
    testblocks::AppendErrorPatternsOnCodeWords(codeWords, random, words);
    return words;
}

std::vector<CodeWord> RandomWords(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<CodeWord> words(count);
    for (CodeWord& word : words) word = random();
    return words;
}

// Decodes the words on the path and expects, block by block, what ReferenceDecode gives.
void ExpectSameAsReferenceDecode(const std::vector<CodeWord>& received, BatchPath path) {
    std::vector<CodeWord> words = received;
    std::vector<std::uint8_t> results(words.size(), 0xEE);
    const ForcedBatchPath forced(path);
    ReferenceDecodeBatch(words, results);
    for (std::size_t i = 0; i < received.size(); ++i) {
        CodeWord expected = received[i];
        const std::uint16_t result = ReferenceDecode(expected);
        ASSERT_EQ(words[i], expected) << "block " << i << " received 0x" << std::hex << received[i];
        ASSERT_EQ(results[i], result) << "block " << i << " received 0x" << std::hex << received[i];
    }
}

// Each test runs on its path, forced for the test.
class ReferenceDecodeBatchOnPath : public testing::TestWithParam<BatchPath> {
protected:
    ReferenceDecodeBatchOnPath() : forced_(GetParam()) {}

private:
    ForcedBatchPath forced_;
};

TEST_P(ReferenceDecodeBatchOnPath, EqualsReferenceDecodeOnEveryPatternOfWeightUpToThree) {
    ExpectSameAsReferenceDecode(ErrorPatternsOnCodeWords(8, 3), GetParam());
}

TEST_P(ReferenceDecodeBatchOnPath, EqualsReferenceDecodeOnRandomBlocks) {
    ExpectSameAsReferenceDecode(RandomWords(1 << 20, 4), GetParam());
}

// Spans shorter than a vector step, and lengths around the steps, at an odd start.
TEST_P(ReferenceDecodeBatchOnPath, DecodesSpansOfAnyLengthAndLeavesTheRestAlone) {
    const std::vector<CodeWord> received = RandomWords(600, 5);
    for (const std::size_t length :
         {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 64, 65, 127, 128, 129, 255, 256, 257, 383, 513, 598}) {
        std::vector<CodeWord> words = received;
        std::vector<std::uint8_t> results(words.size(), 0xEE);
        ReferenceDecodeBatch(std::span(words).subspan(1, length),
                             std::span(results).subspan(1, length));
        for (std::size_t i = 0; i < words.size(); ++i) {
            CodeWord expected = received[i];
            const bool inside = i >= 1 && i < 1 + length;
            const std::uint16_t result = inside ? ReferenceDecode(expected) : 0xEE;
            ASSERT_EQ(words[i], expected) << "length " << length << ", block " << i;
            ASSERT_EQ(results[i], result) << "length " << length << ", block " << i;
        }
    }
}

// Into a second span: the same blocks and results as in place, the received blocks untouched.
TEST_P(ReferenceDecodeBatchOnPath, DecodesIntoASecondSpanAsInPlace) {
    const std::vector<CodeWord> received = ErrorPatternsOnCodeWords(2, 9);
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{129},
                                     std::size_t{256}, std::size_t{257}, received.size()}) {
        const std::span<const CodeWord> part(received.data(), length);
        std::vector<CodeWord> inPlace(part.begin(), part.end()), corrected(length, 0xDEADBEEF);
        std::vector<std::uint8_t> inPlaceResults(length), results(length, 0xEE);
        ReferenceDecodeBatch(inPlace, inPlaceResults);
        ReferenceDecodeBatch(part, corrected, results);
        EXPECT_EQ(corrected, inPlace) << "length " << length;
        EXPECT_EQ(results, inPlaceResults) << "length " << length;
    }
    EXPECT_EQ(received, ErrorPatternsOnCodeWords(2, 9));
}

INSTANTIATE_TEST_SUITE_P(EveryRunnablePath, ReferenceDecodeBatchOnPath,
                         testing::ValuesIn(RunnableBatchPaths()),
                         [](const testing::TestParamInfo<BatchPath>& info) {
                             switch (info.param) {
                                 case BatchPath::kScalar:
                                     return "Scalar";
                                 case BatchPath::kAvx2:
                                     return "Avx2";
                                 case BatchPath::kAvx512Gfni:
                                     return "Avx512Gfni";
                             }
                             return "Unknown";
                         });

TEST(BatchPaths, TheFastestRunsTheScalarPathAlwaysDoesAndAForcedOneIsPutBack) {
    const std::vector<BatchPath> paths = RunnableBatchPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), BatchPath::kScalar);
    // By speed, not width: AVX-512 where it runs, else scalar, never the slower AVX2 gathers.
    EXPECT_EQ(linearcode::FastestBatchPath(),
              BatchPathRuns(BatchPath::kAvx512Gfni) ? BatchPath::kAvx512Gfni : BatchPath::kScalar);
    EXPECT_EQ(linearcode::ChosenBatchPath(), linearcode::FastestBatchPath());
    {
        const ForcedBatchPath scalar(BatchPath::kScalar);
        EXPECT_EQ(linearcode::ChosenBatchPath(), BatchPath::kScalar);
        {
            const ForcedBatchPath last(paths.back());
            EXPECT_EQ(linearcode::ChosenBatchPath(), paths.back());
        }
        EXPECT_EQ(linearcode::ChosenBatchPath(), BatchPath::kScalar);
    }
    EXPECT_EQ(linearcode::ChosenBatchPath(), linearcode::FastestBatchPath());
    // The bench's code takes the narrow kernels, with the second bit from the first.
    ASSERT_TRUE(ReferenceBatchDecoder().narrow());
    EXPECT_TRUE(ReferenceBatchDecoder().narrowTables()->pairedSecond());
    for (const BatchPath path : paths) std::printf("batch path: %s\n", BatchPathName(path).data());
}

}  // namespace
}  // namespace blockcode
