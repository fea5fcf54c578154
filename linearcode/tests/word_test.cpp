// The word's bit operations across its lanes, its narrower twin, and its binary text.
#include "linearcode/word.h"

#include <gtest/gtest.h>

#include <vector>

#include "linearcode/code_error.h"

namespace linearcode {
namespace {

TEST(Word, BitOperationsReachEveryIndexOfEveryLane) {
    for (const int i : {0, 1, 31, 32, 63, 64, 65, 100, 127, 128, 511, 960, 1023}) {
        Word word = Word::Bit(i);
        EXPECT_TRUE(word.test(i)) << i;
        EXPECT_EQ(word.popcount(), 1) << i;
        EXPECT_EQ(word.lowestBit(), i) << i;
        EXPECT_EQ(word.lane(i / 64), std::uint64_t{1} << (i % 64)) << i;
        EXPECT_EQ(word.byte(i / 8), 1u << (i % 8)) << i;
        word.flip(i);
        EXPECT_TRUE(word.none()) << i;
    }
    const Word a = Word::Bit(3) | Word::Bit(70) | Word::Bit(127) | Word::Bit(700);
    const Word b = Word::Bit(70) | Word::Bit(5) | Word::Bit(1000);
    EXPECT_EQ(a ^ b,
              Word::Bit(3) | Word::Bit(5) | Word::Bit(127) | Word::Bit(700) | Word::Bit(1000));
    EXPECT_EQ(a & b, Word::Bit(70));
    EXPECT_EQ((a | b).popcount(), 6);
    EXPECT_EQ((~Word{}).popcount(), 1024);
    EXPECT_EQ((Word::Bit(1023) | Word::Bit(130)).lowestBit(), 130);
    EXPECT_FALSE(a.parity());
    EXPECT_TRUE(b.parity());
    EXPECT_EQ(Word{}.lowestBit(), -1);

    std::vector<int> visited;
    ForEachBit(a, [&](int i) { visited.push_back(i); });
    EXPECT_EQ(visited, (std::vector<int>{3, 70, 127, 700}));

    // Word128, the batch kernels' block, holds the first two lanes; widening and narrowing keep
    // them and narrowing drops the rest.
    const Word128 narrow(a);
    EXPECT_EQ(narrow, Word128::Bit(3) | Word128::Bit(70) | Word128::Bit(127));
    EXPECT_EQ(Word(narrow), a & Word::FirstBits(128));
    static_assert(sizeof(Word128) == 16 && sizeof(Word) == 128);
}

TEST(Word, FirstBitsAndTheBenchsCodeWord) {
    EXPECT_TRUE(Word::FirstBits(0).none());
    EXPECT_EQ(Word::FirstBits(32), Word(0xFFFFFFFFu, 0));
    EXPECT_EQ(Word::FirstBits(64), Word(~std::uint64_t{0}, 0));
    EXPECT_EQ(Word::FirstBits(65), Word(~std::uint64_t{0}, 1));
    EXPECT_EQ(Word::FirstBits(1024), ~Word{});
    EXPECT_EQ(Word::FirstBits(129).popcount(), 129);
    EXPECT_EQ(Word::FirstBits(129).lane(2), 1u);
    EXPECT_EQ(Word128::FirstBits(128), ~Word128{});

    // CodeWord bit k is index k: position 32 (the leftmost character) is bit 0.
    const Word word = Word::FromUint32(0x80000001u);
    EXPECT_TRUE(word.test(0));
    EXPECT_TRUE(word.test(IndexOfPosition(32, 1)));
    EXPECT_EQ(word.toUint32(), 0x80000001u);
    EXPECT_EQ(PositionOfIndex(32, 0), 32);
}

TEST(Word, TextHasIndexZeroFirstAndRefusesWhatIsNotBinary) {
    const Word word = Word::Bit(0) | Word::Bit(66);
    const std::string text = TextOfWord(word, 70);
    EXPECT_EQ(text, "1" + std::string(65, '0') + "1000");
    EXPECT_EQ(WordFromText(text), word);
    EXPECT_EQ(WordFromText(""), Word{});
    EXPECT_THROW(WordFromText("0102"), CodeError);
    EXPECT_EQ(WordFromText(std::string(1023, '0') + "1"), Word::Bit(1023));
    EXPECT_THROW(WordFromText(std::string(1025, '0')), CodeError);
}

}  // namespace
}  // namespace linearcode
