#include "blockcode/encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "literal_block_code.h"

namespace blockcode {
namespace {

CodeBits RandomData(std::mt19937& random) {
    CodeBits bits{};
    for (auto& b : bits) b = static_cast<std::uint8_t>(random() & 1);
    return bits;
}

std::string Encoded(const std::string& text) { return EncodeAction(text, false).codeText; }

TEST(Encoder, ExampleBlocks) {
    EXPECT_EQ(Encoded("1" + std::string(31, '0')), "10000000000000000000011101101001");
    EXPECT_EQ(Encoded(std::string(20, '0') + "1" + std::string(11, '0')),
              "00000000000000000000111011010011");
    EXPECT_EQ(Encoded(std::string(21, '1') + "00101010101"), std::string(32, '1'));
    EXPECT_EQ(Encoded(std::string(21, '0') + "11111111111"), std::string(32, '0'));
}

TEST(Encoder, MatchesTheCheckEquationsAndIgnoresTheTailOfTheInput) {
    std::mt19937 random(3);
    for (int n = 0; n < 2000; ++n) {
        CodeBits bits = RandomData(random);
        CodeBits expected = bits;
        literal::EncodeBCH(expected);
        EncodeBCH(bits);
        ASSERT_EQ(TextFromBits(bits), TextFromBits(expected));
    }
}

TEST(Encoder, BlocksHaveEvenWeightAndAreMultiplesOfTheGenerator) {
    std::mt19937 random(5);
    for (int n = 0; n < 2000; ++n) {
        CodeBits bits = RandomData(random);
        EncodeBCH(bits);
        int ones = 0;
        std::uint32_t remainder = 0;  // c(x) mod g(x), entry 0 the x^30 coefficient
        for (int i = 0; i < 31; ++i) {
            ones += bits[i];
            remainder = (remainder << 1) | bits[i];
            if (remainder & 0x400) remainder ^= 0x769;
        }
        ones += bits[31];
        ASSERT_EQ(ones % 2, 0);
        ASSERT_EQ(remainder, 0u);
    }
}

TEST(Encoder, InjectionTogglesExactlyOneOfTheFirst31Entries) {
    std::vector<int> hits(32, 0);
    const std::string input = "1011" + std::string(28, '0');
    for (int n = 0; n < 300; ++n) {
        const EncodeTexts texts = EncodeAction(input, true);
        int differing = 0;
        for (int i = 0; i < 32; ++i) {
            if (texts.codeText[i] != texts.receivedText[i]) {
                ++differing;
                ++hits[i];
            }
        }
        ASSERT_EQ(differing, 1);
    }
    EXPECT_EQ(hits[31], 0);
    const EncodeTexts clean = EncodeAction(input, false);
    EXPECT_EQ(clean.codeText, clean.receivedText);
}

}  // namespace
}  // namespace blockcode
