#include "blockcode/encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace blockcode {
namespace {

// The hardware designer's check equations, written out entry by entry: each check entry is the
// sum modulo 2 of the listed data entries. Entry 31 (the parity) is included as the table has it.
const std::vector<std::vector<int>> kCheckEquations = {
    {0, 3, 5, 8, 11, 12, 13, 14, 16, 18, 20},                // entry 21
    {0, 1, 3, 4, 5, 6, 8, 9, 11, 15, 16, 17, 18, 19, 20},    // entry 22
    {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14, 17, 19},     // entry 23
    {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 14, 15, 18, 20},    // entry 24
    {0, 2, 4, 6, 9, 10, 14, 15, 18, 19, 20},                 // entry 25
    {0, 1, 7, 8, 10, 12, 13, 14, 15, 18, 19},                // entry 26
    {1, 2, 8, 9, 11, 13, 14, 15, 16, 19, 20},                // entry 27
    {0, 2, 5, 8, 9, 10, 11, 13, 15, 17, 18},                 // entry 28
    {1, 3, 6, 9, 10, 11, 12, 14, 16, 18, 19},                // entry 29
    {2, 4, 7, 10, 11, 12, 13, 15, 17, 19, 20},               // entry 30
    {0, 1, 2, 5, 6, 7, 11, 13, 16, 17, 20},                  // entry 31
};

CodeBits EncodeByEquations(CodeBits bits) {
    for (int row = 0; row < 11; ++row) {
        int sum = 0;
        for (const int entry : kCheckEquations[row]) sum += bits[entry];
        bits[21 + row] = static_cast<std::uint8_t>(sum % 2);
    }
    return bits;
}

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
        const CodeBits expected = EncodeByEquations(bits);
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
