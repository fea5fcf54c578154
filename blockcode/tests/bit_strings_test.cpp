#include "blockcode/bit_strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "blockcode/bit_packing.h"

namespace blockcode {
namespace {

const std::string kOneThenZeros = "1" + std::string(31, '0');

TEST(BitStrings, LeftmostCharacterIsLeastSignificantWordBitButMostSignificantHexBit) {
    const CodeBits bits = BitsFromText(kOneThenZeros);
    EXPECT_EQ(PackBits(bits), 1u);
    EXPECT_EQ(HexFromBinaryText(kOneThenZeros), "80000000");
    EXPECT_EQ(bits[IndexOfPosition(32)], 1);
}

TEST(BitStrings, BitsFromTextUsesOnlyTheFirst32CharactersAndZeroFillsShortTexts) {
    EXPECT_EQ(BitsFromText(kOneThenZeros + "1"), BitsFromText(kOneThenZeros));
    EXPECT_EQ(TextFromBits(BitsFromText("11")), "11" + std::string(30, '0'));
    EXPECT_EQ(TextFromBits(BitsFromText("")), std::string(32, '0'));
}

TEST(BitStrings, BitsFromTextRefusesNonDigits) {
    EXPECT_THROW(BitsFromText("01x"), ConversionError);
    EXPECT_THROW(BitsFromText(" 1"), ConversionError);
    // Characters past the 32nd are never looked at.
    EXPECT_NO_THROW(BitsFromText(std::string(32, '1') + "x"));
}

TEST(BitStrings, PackUnpackRoundTripsRandomBlocks) {
    std::mt19937 random(7);
    for (int n = 0; n < 1000; ++n) {
        const CodeWord word = random();
        const CodeBits bits = UnpackBits(word);
        EXPECT_EQ(PackBits(bits), word);
        EXPECT_EQ(TextFromBits(UnpackBits(PackBits(bits))), TextFromBits(bits));
    }
}

TEST(BitPacking, GatherAndScatterMoveExactlyTheBitsTheySay) {
    std::mt19937 random(13);
    for (int n = 0; n < 1000; ++n) {
        std::uint8_t bytes[32];
        unsigned expected = 0;
        for (int k = 0; k < 32; ++k) {
            bytes[k] = static_cast<std::uint8_t>(random());  // only bit 0 of each byte counts
            expected |= (bytes[k] & 1u) << k;
        }
        ASSERT_EQ(GatherLowBits(bytes), expected & 0xFF);
        ASSERT_EQ(GatherLowBits32(bytes), expected);

        std::uint8_t out[13];
        std::fill(std::begin(out), std::end(out), 0xAA);
        const unsigned value = random() & 0x7FF;
        ScatterElevenBitsMsbFirst(value, out + 1);
        ASSERT_EQ(out[0], 0xAA);
        ASSERT_EQ(out[12], 0xAA);
        for (int j = 0; j < 11; ++j) ASSERT_EQ(out[1 + j], (value >> (10 - j)) & 1u);
    }
}

TEST(BitStrings, HexDigitOfNibble) {
    const std::pair<std::string_view, char> cases[] = {
        {"0000", '0'}, {"1001", '9'}, {"1010", 'A'}, {"1111", 'F'},
        {"1", '8'},    {"01", '4'},   {"", '0'},     {"0111", '7'},
    };
    for (const auto& [nibble, digit] : cases) EXPECT_EQ(HexDigitOfNibble(nibble), digit) << nibble;
}

TEST(BitStrings, NibbleTextOfHexDigitAcceptsBothCasesAndZeroesAnythingElse) {
    EXPECT_EQ(NibbleTextOfHexDigit('0'), "0000");
    EXPECT_EQ(NibbleTextOfHexDigit('7'), "0111");
    EXPECT_EQ(NibbleTextOfHexDigit('a'), "1010");
    EXPECT_EQ(NibbleTextOfHexDigit('F'), "1111");
    EXPECT_EQ(NibbleTextOfHexDigit('f'), "1111");
    EXPECT_EQ(NibbleTextOfHexDigit('g'), "0000");
    EXPECT_EQ(NibbleTextOfHexDigit(' '), "0000");
}

TEST(BitStrings, HexFromBinaryTextPadsShortTextsAndIgnoresPastThe32nd) {
    EXPECT_EQ(HexFromBinaryText("1"), "80000000");
    EXPECT_EQ(HexFromBinaryText(""), "00000000");
    EXPECT_EQ(HexFromBinaryText("0000000000000000000000000000000111"), "00000001");
    EXPECT_EQ(HexFromBinaryText(std::string(32, '1')), "FFFFFFFF");
}

TEST(BitStrings, BinaryFromHexTextGivesFourCharactersPerDigit) {
    EXPECT_EQ(BinaryFromHexText("a"), "1010");
    const std::string long_ = BinaryFromHexText("80000000F1");
    EXPECT_EQ(long_.size(), 40u);
    EXPECT_EQ(long_.substr(0, 32), kOneThenZeros);
    EXPECT_EQ(BinaryFromHexText(""), "");
}

TEST(BitStrings, HexAndBinaryTextsRoundTrip) {
    std::mt19937 random(11);
    for (int n = 0; n < 1000; ++n) {
        const std::string binary = TextFromBits(UnpackBits(random()));
        EXPECT_EQ(BinaryFromHexText(HexFromBinaryText(binary)), binary);
    }
}

}  // namespace
}  // namespace blockcode
