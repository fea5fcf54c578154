// The POCSAG framing: its fixed words as the bench's code sees them, the characters of both
// message kinds, the layout of a transmission and its reading at any offset and polarity.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "blockcode/reference_decoder.h"
#include "pocsag/messages.h"
#include "pocsag/stream_reader.h"
#include "pocsag/transmission.h"
#include "pocsag/words.h"

namespace pocsag {
namespace {

TEST(PocsagWords, SyncAndIdleAreBlocksOfTheBenchsCodeAndEncodeAsSuch) {
    for (const std::uint32_t word : {kSyncWord, kIdleWord}) {
        blockcode::CodeWord block = CodeWordOf(word);
        EXPECT_EQ(blockcode::ReferenceDecode(block), blockcode::kRefNoError) << std::hex << word;
        EXPECT_EQ(EncodeWord(word >> 11), word) << std::hex << word;
    }
    // An address and a message word read back as what they carry, in the address's frame.
    const WordMeaning address = MeaningOf(AddressWord(1234567, 2), 1234567 & 7);
    EXPECT_EQ(address.kind, WordKind::kAddress);
    EXPECT_EQ(address.address, 1234567u);
    EXPECT_EQ(address.function, 2);
    const WordMeaning message = MeaningOf(MessageWord(0xABCDE), 0);
    EXPECT_EQ(message.kind, WordKind::kMessage);
    EXPECT_EQ(message.content, 0xABCDEu);
    EXPECT_EQ(MeaningOf(kIdleWord ^ 0x7FF, 3).kind, WordKind::kIdle);  // check bits aside
}

TEST(PocsagMessages, CharactersGoLeastSignificantBitFirst) {
    // "1": value 1 sent as 1000, then four spaces (C, sent 0011).
    EXPECT_EQ(*NumericContents("1"), std::vector<std::uint32_t>{0b1000'0011'0011'0011'0011});
    // "A" (0x41) sent as 1000001, then 13 fill bits of 0.
    EXPECT_EQ(*AlphaContents("A"), std::vector<std::uint32_t>{0b1000001u << 13});
    EXPECT_FALSE(NumericContents("12a"));
    EXPECT_FALSE(AlphaContents("caf\xC3\xA9"));

    for (const std::string text : {"", "0123456789U -][*", "12345", "999 555-1234"}) {
        EXPECT_EQ(NumericText(*NumericContents(text)), text) << text;
    }
    for (const std::string& text : std::vector<std::string>{
             "", "Hello, world", "A message of three words!", std::string(40, 'x')}) {
        EXPECT_EQ(AlphaText(*AlphaContents(text)), text) << text;
    }
}

TEST(PocsagTransmission, AddressesInTheirFramesMessagesAcrossBatches) {
    Page first{8 * 100 + 5, 0, PageKind::kNumeric, *NumericContents("0123456789")};
    Page second{8 * 7 + 2, 3, PageKind::kAlpha, *AlphaContents(std::string(60, 'z'))};
    Page tone{8 * 3 + 7, 1, PageKind::kTone, {}};
    const std::vector<std::uint32_t> words = TransmissionWords({first, second, tone});
    ASSERT_EQ(words.size() % (kBatchWords + 1), 0u);
    // Batch 0: idle up to frame 5, the address, two message words, idle to the batch's end.
    ASSERT_EQ(words[0], kSyncWord);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(words[i], kIdleWord) << i;
    EXPECT_EQ(words[11], AddressWord(first.address, 0));
    EXPECT_EQ(words[12] >> 31, 1u);
    EXPECT_EQ(words[14], kIdleWord);
    // Frame 2 has passed: the second page starts in batch 1, its 21 words run into batch 2.
    EXPECT_EQ(words[17], kSyncWord);
    EXPECT_EQ(words[17 + 5], AddressWord(second.address, 3));
    EXPECT_EQ(words[34], kSyncWord);
    // Its message ends in frame 6 of batch 2; the tone's address follows in frame 7.
    EXPECT_EQ(words[34 + 1 + 14], AddressWord(tone.address, 1));
    EXPECT_EQ(words[34 + 1 + 15], kIdleWord);
    EXPECT_EQ(words.size(), 3u * (kBatchWords + 1));
    // A message that fills its batch gets a batch of idle words after it.
    EXPECT_EQ(TransmissionWords({{7, 0, PageKind::kNumeric, *NumericContents("12345")}}).size(),
              2u * (kBatchWords + 1));
}

struct Found : StreamSink {
    void OnSync(std::uint64_t offset, int errors, bool inverted) override {
        syncs.push_back({offset, errors, inverted});
    }
    void OnWord(std::uint64_t offset, std::uint64_t batch, int index, std::uint32_t word) override {
        words.push_back(word);
        offsets.push_back(offset);
        EXPECT_EQ(static_cast<int>(batch * kBatchWords) + index,
                  static_cast<int>(words.size()) - 1);
    }
    void OnSyncLost(std::uint64_t offset) override { losses.push_back(offset); }

    struct Sync {
        std::uint64_t offset;
        int errors;
        bool inverted;
    };
    std::vector<Sync> syncs;
    std::vector<std::uint32_t> words;
    std::vector<std::uint64_t> offsets, losses;
};

std::vector<bool> BitsOf(int skew, const std::vector<std::uint32_t>& words) {
    std::vector<bool> bits;
    std::mt19937 random(7);
    for (int i = 0; i < skew; ++i) bits.push_back((random() & 1u) != 0);
    for (int i = 0; i < kPreambleBits; ++i) bits.push_back(PreambleBit(i));
    for (const std::uint32_t word : words) {
        for (int b = 31; b >= 0; --b) bits.push_back((word >> b & 1u) != 0);
    }
    return bits;
}

void Read(const std::vector<bool>& bits, StreamReader& reader) {
    for (std::size_t i = 0; i < bits.size(); i += 5) {
        std::uint32_t value = 0;
        int count = 0;
        for (; count < 5 && i + static_cast<std::size_t>(count) < bits.size(); ++count)
            value = value << 1 | (bits[i + static_cast<std::size_t>(count)] ? 1u : 0u);
        reader.Push(value, count);
    }
}

TEST(PocsagStreamReader, FindsTheSyncAtAnyOffsetInEitherPolarityWithUpToTwoErrors) {
    const std::vector<std::uint32_t> words =
        TransmissionWords({{8 * 9 + 1, 0, PageKind::kNumeric, *NumericContents("42")}});
    for (const int skew : {0, 1, 7, 31, 100}) {
        for (const bool inverted : {false, true}) {
            for (const std::uint32_t syncErrors : {0u, 0x80000001u, 0x00700000u}) {
                std::vector<std::uint32_t> sent = words;
                sent[0] ^= syncErrors;
                std::vector<bool> bits = BitsOf(skew, sent);
                if (inverted) bits.flip();
                Found found;
                StreamReader reader(found);
                Read(bits, reader);
                const int errors = std::popcount(syncErrors);
                SCOPED_TRACE(testing::Message() << "skew " << skew << " inverted " << inverted
                                                << " sync errors " << errors);
                if (errors > kSyncErrors) {
                    EXPECT_EQ(reader.batches(), 0u);
                    continue;
                }
                ASSERT_EQ(found.syncs.size(), 1u);
                EXPECT_EQ(found.syncs[0].offset, static_cast<std::uint64_t>(skew + kPreambleBits));
                EXPECT_EQ(found.syncs[0].errors, errors);
                EXPECT_EQ(found.syncs[0].inverted, inverted);
                EXPECT_EQ(found.words, std::vector<std::uint32_t>(words.begin() + 1, words.end()));
                EXPECT_EQ(found.offsets[1], found.offsets[0] + 32);
                EXPECT_TRUE(found.losses.empty());  // the stream ends where a sync word would be
            }
        }
    }
}

TEST(PocsagStreamReader, ALostSyncIsFoundAgainAtTheNextSyncWord) {
    std::vector<std::uint32_t> words =
        TransmissionWords({{1, 0, PageKind::kNumeric, *NumericContents("1")},
                           {8 * 5, 0, PageKind::kNumeric, *NumericContents(std::string(90, '7'))}});
    ASSERT_GE(words.size(), 3u * 17);
    words[17] ^= 0x0000000Fu;  // the second sync word, 4 errors: lost
    // Junk of 5 bits before the third, so that it is found at an offset of its own.
    std::vector<bool> bits =
        BitsOf(0, std::vector<std::uint32_t>(words.begin(), words.begin() + 34));
    for (int i = 0; i < 5; ++i) bits.push_back(true);
    const std::vector<bool> rest =
        BitsOf(0, std::vector<std::uint32_t>(words.begin() + 34, words.end()));
    bits.insert(bits.end(), rest.begin() + kPreambleBits, rest.end());
    Found found;
    StreamReader reader(found);
    Read(bits, reader);
    EXPECT_EQ(reader.batches(), words.size() / 17 - 1);
    EXPECT_EQ(reader.resyncs(), 1u);
    ASSERT_GE(found.syncs.size(), 2u);
    EXPECT_EQ(found.syncs[1].offset, static_cast<std::uint64_t>(kPreambleBits + 34 * 32 + 5));
    EXPECT_EQ(found.losses.front(), static_cast<std::uint64_t>(kPreambleBits + 17 * 32));
}

}  // namespace
}  // namespace pocsag
