// The buttons' texts: encoding with and without injection, both decoders' outputs.
#include "bench_actions.h"

#include <gtest/gtest.h>

#include "test_matrices.h"

namespace {

// The seed plays no part here because injection is off; only the codeword is kept.
std::string Encoded(const std::string& text) { return EncodeAction(text, false, 0).codeText; }

// The first 21 characters pass through and the last 11 are computed, so whatever the input holds
// there is overwritten: the tail 00101010101 after 21 ones becomes eleven ones.
TEST(EncodeAction, ExampleBlocks) {
    EXPECT_EQ(Encoded("1" + std::string(31, '0')), "10000000000000000000011101101001");
    EXPECT_EQ(Encoded(std::string(20, '0') + "1" + std::string(11, '0')),
              "00000000000000000000111011010011");
    EXPECT_EQ(Encoded(std::string(21, '1') + "00101010101"), std::string(32, '1'));
    EXPECT_EQ(Encoded(std::string(21, '0') + "11111111111"), std::string(32, '0'));
}

TEST(EncodeAction, InjectionTogglesExactlyOneOfTheFirst31Characters) {
    const std::string input = "1011" + std::string(28, '0');
    for (std::uint32_t seed : {0u, 1u, 999u, 86'399'999u}) {
        const EncodeTexts texts = EncodeAction(input, true, seed);
        int differing = 0;
        // Each comparison adds 0 or 1, so the sum is the number of differing positions; index 31
        // is checked separately because injection must leave it alone.
        for (int i = 0; i < 31; ++i) differing += texts.codeText[i] != texts.receivedText[i];
        EXPECT_EQ(differing, 1) << seed;
        EXPECT_EQ(texts.codeText[31], texts.receivedText[31]) << seed;
    }
    const EncodeTexts clean = EncodeAction(input, false, 7);
    EXPECT_EQ(clean.codeText, clean.receivedText);
}

TEST(ReferenceDecodeAction, OnTheWindowsInitialBlock) {
    EXPECT_EQ(ReferenceDecodeAction("00100000000000000000000000000000"),
              (DecodeTexts{"1", std::string(32, '0')}));
}

TEST(ReferenceDecodeAction, AlwaysWritesA32CharacterOutput) {
    const std::string code = Encoded("1101" + std::string(28, '0'));
    // Of these 35 characters only the first 32 come back, with a count of 0.
    EXPECT_EQ(ReferenceDecodeAction(code + "111"), (DecodeTexts{"0", code}));
    std::string triple = code;
    // Three flips are reported as 3 but not corrected: the output is the received block unchanged.
    for (const int i : {0, 5, 9}) triple[i] = triple[i] == '0' ? '1' : '0';
    EXPECT_EQ(ReferenceDecodeAction(triple), (DecodeTexts{"3", triple}));
}

TEST(TestDecodeAction, GivesOutputOnlyForANonzeroSyndrome) {
    const matrixdecoder::ParityMatrix matrix = testmatrices::ReferenceMatrix();
    matrixdecoder::DecoderRom rom;
    // The decoder looks up this ROM, so it must be built from the same matrix first.
    matrixdecoder::BuildDecoderRom(matrix, rom);

    const TestDecodeTexts initial =
        TestDecodeAction(matrix, rom, "00100000000000000000000000000000");
    EXPECT_EQ(initial.countText, "1");
    EXPECT_EQ(initial.outputText, std::string(32, '0'));
    // The zero codeword adds nothing, so the syndrome is the column of the single wrong bit:
    // character index 2 pairs with column 30.
    EXPECT_EQ(initial.syndrome, matrix.column(30));

    const TestDecodeTexts clean = TestDecodeAction(matrix, rom, Encoded("11"));
    EXPECT_EQ(clean.countText, "0");
    // Unlike the reference decoder, a count of 0 here comes with no output text.
    EXPECT_FALSE(clean.outputText.has_value());
}

}  // namespace
