#include "blockcode/batch_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "blockcode/reference_decoder.h"
#include "test_blocks.h"

namespace blockcode {

void PrintTo(BatchPath path, std::ostream* out) { *out << BatchPathName(path); }

namespace {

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
    ReferenceDecodeBatch(words, results, path);
    for (std::size_t i = 0; i < received.size(); ++i) {
        CodeWord expected = received[i];
        const std::uint16_t result = ReferenceDecode(expected);
        ASSERT_EQ(words[i], expected) << "block " << i << " received 0x" << std::hex << received[i];
        ASSERT_EQ(results[i], result) << "block " << i << " received 0x" << std::hex << received[i];
    }
}

class ReferenceDecodeBatchOnPath : public testing::TestWithParam<BatchPath> {};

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
                             std::span(results).subspan(1, length), GetParam());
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
        ReferenceDecodeBatch(inPlace, inPlaceResults, GetParam());
        ReferenceDecodeBatch(part, corrected, results, GetParam());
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

TEST(BatchPaths, TheFastestRunsAndTheScalarPathAlwaysDoes) {
    const std::vector<BatchPath> paths = RunnableBatchPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), BatchPath::kScalar);
    // By speed, not width: AVX-512 where it runs, else scalar, never the slower AVX2 gathers.
    EXPECT_EQ(FastestBatchPath(),
              BatchPathRuns(BatchPath::kAvx512Gfni) ? BatchPath::kAvx512Gfni : BatchPath::kScalar);
    for (const BatchPath path : paths) std::printf("batch path: %s\n", BatchPathName(path).data());
}

unsigned SyndromeOf(const BitSyndromes& columns, CodeWord word) {
    unsigned s = 0;
    for (int k = 0; k < 32; ++k) {
        if (word >> k & 1u) s ^= columns[k];
    }
    return s;
}

// Decodes random blocks on every path and expects, block by block, what the outcome table says.
void ExpectFollowsItsOutcomeTable(const SyndromeBatchDecoder& decoder, const BitSyndromes& columns,
                                  const BatchOutcomes& outcomes) {
    std::vector<CodeWord> received = RandomWords(4099, 6);
    std::mt19937 random(7);
    testblocks::AppendErrorPatternsOnCodeWords(1, random, received);
    for (const BatchPath path : RunnableBatchPaths()) {
        std::vector<CodeWord> words = received;
        std::vector<std::uint8_t> results(words.size());
        decoder.Decode(words, results, path);
        for (std::size_t i = 0; i < received.size(); ++i) {
            const unsigned outcome = outcomes[SyndromeOf(columns, received[i])];
            CodeWord expected = received[i];
            for (const unsigned bit : {outcome & 63u, outcome >> 6 & 63u}) {
                if (bit != kNoBit) expected ^= CodeWord{1} << bit;
            }
            ASSERT_EQ(words[i], expected) << BatchPathName(path) << ", block " << i;
            ASSERT_EQ(results[i], outcome >> 12) << BatchPathName(path) << ", block " << i;
        }
    }
}

// A decoder given by its tables, not the reference code: a toggle of the same bit twice cancels,
// a second bit is toggled without a first, and bits 31 and 0 are reached on every path.
TEST(SyndromeBatchDecoder, FollowsItsOutcomeTable) {
    BitSyndromes columns{};
    for (int k = 0; k < 32; ++k)
        columns[k] = static_cast<std::uint16_t>((k * 0x2C5 + 0x13) & 0x7FF);
    BatchOutcomes outcomes{};
    for (unsigned s = 0; s < kBatchSyndromes; ++s) {
        const unsigned first = s % 3 == 0 ? kNoBit : s % 32;
        const unsigned second = s % 5 == 0 ? first : (s * 7) % 33;  // 32 is kNoBit
        outcomes[s] = PackBatchOutcome(s % 4, first, second);
    }
    const SyndromeBatchDecoder decoder(columns, outcomes);
    EXPECT_FALSE(decoder.pairedSecond());
    ExpectFollowsItsOutcomeTable(decoder, columns, outcomes);
}

// The outcomes of a decoder of up to two errors over the columns: each column's syndrome
// toggles its bit, each XOR of two (that is no column's) toggles both, the lower first.
BatchOutcomes UpToTwoErrors(const BitSyndromes& columns) {
    BatchOutcomes outcomes;
    outcomes.fill(PackBatchOutcome(3));
    for (unsigned i = 0; i < 32; ++i) {
        for (unsigned j = i + 1; j < 32; ++j)
            outcomes[columns[i] ^ columns[j]] = PackBatchOutcome(2, i, j);
    }
    for (unsigned i = 0; i < 32; ++i) outcomes[columns[i]] = PackBatchOutcome(1, i);
    outcomes[0] = PackBatchOutcome(0);
    return outcomes;
}

// Where the second bit follows from the syndrome left after the first, the AVX-512 path reads it
// from a small table instead of a second 2048-entry one: both ways give the table's outcome,
// and only a decoder whose second bit does follow is given the small table.
TEST(SyndromeBatchDecoder, TakesTheSecondBitFromTheFirstOnlyWhereItFollows) {
    BitSyndromes distinct{};
    std::mt19937 random(8);
    for (int k = 0; k < 32; ++k) {
        do {
            distinct[k] = static_cast<std::uint16_t>(random() & 0x7FF);
        } while (distinct[k] == 0 || std::find(distinct.begin(), distinct.begin() + k,
                                               distinct[k]) != distinct.begin() + k);
    }
    // Two syndromes with the same first bit and the same syndrome left, but different second
    // bits: no key can tell them apart.
    BatchOutcomes contradicting = UpToTwoErrors(RefColumnSyndromes);
    const unsigned left = RefColumnSyndromes[9];
    contradicting[RefColumnSyndromes[4] ^ left] = PackBatchOutcome(2, 4, 9);
    contradicting[RefColumnSyndromes[5] ^ left] = PackBatchOutcome(2, 5, 10);
    // A second bit without a first.
    BatchOutcomes secondAlone = UpToTwoErrors(RefColumnSyndromes);
    secondAlone[RefColumnSyndromes[3]] = PackBatchOutcome(1, kNoBit, 3);

    const struct {
        const char* name;
        BitSyndromes columns;
        BatchOutcomes outcomes;
        bool paired;
    } cases[] = {
        {"the reference decoder", RefColumnSyndromes, detail::MakeReferenceBatchOutcomes(), true},
        {"up to two errors over random columns", distinct, UpToTwoErrors(distinct), true},
        {"the same syndrome left calls for two second bits", RefColumnSyndromes, contradicting,
         false},
        {"a second bit without a first", RefColumnSyndromes, secondAlone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SyndromeBatchDecoder decoder(c.columns, c.outcomes);
        EXPECT_EQ(decoder.pairedSecond(), c.paired);
        ExpectFollowsItsOutcomeTable(decoder, c.columns, c.outcomes);
    }
    EXPECT_TRUE(detail::ReferenceBatchDecoder().pairedSecond());
}

}  // namespace
}  // namespace blockcode
