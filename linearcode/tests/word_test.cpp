// The word's bit operations across its two lanes, and its binary text.
#include "linearcode/word.h"

#include <gtest/gtest.h>

#include <vector>

#include "linearcode/code_error.h"

namespace linearcode {
namespace {

TEST(Word, BitOperationsReachEveryIndexOfBothLanes) {
    for (const int i : {0, 1, 31, 32, 63, 64, 65, 100, 127}) {
        Word word = Word::Bit(i);
        EXPECT_TRUE(word.test(i)) << i;
        EXPECT_EQ(word.popcount(), 1) << i;
        EXPECT_EQ(word.lowestBit(), i) << i;
        EXPECT_EQ(word.lane(i / 64), std::uint64_t{1} << (i % 64)) << i;
        EXPECT_EQ(word.byte(i / 8), 1u << (i % 8)) << i;
        word.flip(i);
        EXPECT_TRUE(word.none()) << i;
    }
    const Word a = Word::Bit(3) | Word::Bit(70) | Word::Bit(127);
    const Word b = Word::Bit(70) | Word::Bit(5);
    EXPECT_EQ(a ^ b, Word::Bit(3) | Word::Bit(5) | Word::Bit(127));
    EXPECT_EQ(a & b, Word::Bit(70));
    EXPECT_EQ((a | b).popcount(), 4);
    EXPECT_EQ((~Word{}).popcount(), 128);
    EXPECT_TRUE(a.parity());
    EXPECT_FALSE(b.parity());
    EXPECT_EQ(Word{}.lowestBit(), -1);

    std::vector<int> visited;
    ForEachBit(a, [&](int i) { visited.push_back(i); });
    EXPECT_EQ(visited, (std::vector<int>{3, 70, 127}));
}

TEST(Word, FirstBitsAndTheBenchsCodeWord) {
    EXPECT_TRUE(Word::FirstBits(0).none());
    EXPECT_EQ(Word::FirstBits(32), Word(0xFFFFFFFFu, 0));
    EXPECT_EQ(Word::FirstBits(64), Word(~std::uint64_t{0}, 0));
    EXPECT_EQ(Word::FirstBits(65), Word(~std::uint64_t{0}, 1));
    EXPECT_EQ(Word::FirstBits(128), ~Word{});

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
    EXPECT_THROW(WordFromText(std::string(129, '0')), CodeError);
}

}  // namespace
}  // namespace linearcode
