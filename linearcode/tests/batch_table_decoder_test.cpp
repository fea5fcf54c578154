// The batch table decoder against the one-block TableDecoder::Decode, on every path this
// processor runs: codes of one to three syndrome bytes and of one or two 64-bit lanes, counts that
// leave a tail beside the vector steps, in place and into a second array.
#include "linearcode/batch_table_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "linearcode/code_presets.h"

namespace linearcode {
namespace {

// Random words over all 128 bits: bits beyond the code's length must pass through untouched.
std::vector<Word> RandomWords(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<Word> words(count);
    for (Word& word : words) word = Word(random(), random());
    return words;
}

// Every path, in place and apart, against Decode on each word; names the first block that differs.
void ExpectEqualToOneBlock(const TableDecoder& decoder, const std::vector<Word>& received) {
    const BatchTableDecoder batch(decoder);
    for (const BatchPath path : RunnableBatchPaths()) {
        SCOPED_TRACE(std::string(BatchPathName(path)));
        const ForcedBatchPath forced(path);
        std::vector<Word> corrected(received.size());
        std::vector<std::uint8_t> reports(received.size());
        batch.Decode(received, corrected, reports);
        std::vector<Word> inPlace = received;
        std::vector<std::uint8_t> inPlaceReports(received.size());
        batch.Decode(inPlace, inPlaceReports);
        for (std::size_t i = 0; i < received.size(); ++i) {
            const Decoded expected = decoder.Decode(received[i]);
            ASSERT_EQ(corrected[i], expected.word) << "block " << i;
            ASSERT_EQ(reports[i], expected.report) << "block " << i;
            ASSERT_EQ(inPlace[i], expected.word) << "block " << i;
            ASSERT_EQ(inPlaceReports[i], expected.report) << "block " << i;
        }
    }
}

TEST(BatchTableDecoder, EqualsTheOneBlockDecoderOnEverySyndromeOfThePresets) {
    // 2^16 random words reach each of at most 4,096 syndromes; 64 k + 37 leaves a scalar tail.
    const std::vector<Word> received = RandomWords(65536 + 37, 7);
    for (const char* name :
         {"hamming-7-4", "golay-24-12", "bch-32-21", "bch-63-51", "hsiao-72-64", "hsiao-22-16"}) {
        SCOPED_TRACE(name);
        const TableDecoder decoder = BuildBoundedDistanceDecoder(MakePreset(name));
        std::set<std::uint32_t> seen;
        for (const Word& word : received) seen.insert(decoder.syndromeOf(word));
        ASSERT_EQ(seen.size(), decoder.syndromeCount());
        ExpectEqualToOneBlock(decoder, received);
    }
}

// A 20 x 128 matrix of random columns, with entries of any toggle and any report: three syndrome
// bytes, both lanes of the word, masks of many bits.
TEST(BatchTableDecoder, EqualsTheOneBlockDecoderForArbitraryEntries) {
    std::mt19937_64 random(20);
    std::vector<std::uint32_t> columns(128);
    for (auto& c : columns) c = static_cast<std::uint32_t>(random() & 0xFFFFFu);
    const ParityCheckMatrix matrix(20, columns);
    const std::vector<Word> masks = RandomWords(1000, 21);
    const TableDecoder decoder = TableDecoder::FromFunction(matrix, [&](std::uint32_t s) {
        return TableEntry{masks[s * 2654435761u % masks.size()],
                          static_cast<std::uint8_t>(s * 40503u >> 8)};
    });
    ExpectEqualToOneBlock(decoder, RandomWords(4096 + 63, 22));
}

TEST(BatchTableDecoder, TakesShortAndEmptyArrays) {
    const TableDecoder decoder = BuildBoundedDistanceDecoder(MakePreset("hsiao-39-32"));
    for (const std::size_t count : {0u, 1u, 5u, 8u, 63u, 64u, 65u}) {
        SCOPED_TRACE(count);
        ExpectEqualToOneBlock(decoder, RandomWords(count, count));
    }
}

}  // namespace
}  // namespace linearcode
