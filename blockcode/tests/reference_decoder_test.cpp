#include "blockcode/reference_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "blockcode/encoder.h"
#include "literal_block_code.h"

namespace blockcode {
namespace {

std::vector<CodeWord> RandomCodeWords(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<CodeWord> words;
    for (int n = 0; n < count; ++n) {
        CodeBits bits = UnpackBits(random());
        EncodeBCH(bits);
        words.push_back(PackBits(bits));
    }
    return words;
}

CodeWord Bit(int k) { return CodeWord{1} << k; }

TEST(ReferenceDecoder, TablesDescribeTheSameMatrix) {
    for (int k = 0; k < 32; ++k) {
        for (int b = 0; b < 11; ++b) {
            EXPECT_EQ((RefCheckMasks[10 - b] >> k) & 1u, (RefColumnSyndromes[k] >> b) & 1u);
        }
    }
}

TEST(ReferenceDecoder, CorrectsEverySingleAndDoubleErrorAndDetectsEveryTriple) {
    for (const CodeWord code : RandomCodeWords(12, 1)) {
        CodeWord word = code;
        ASSERT_EQ(ReferenceDecode(word), kRefNoError);
        ASSERT_EQ(word, code);
        for (int i = 0; i < 32; ++i) {
            word = code ^ Bit(i);
            ASSERT_EQ(ReferenceDecode(word), kRefOneCorrected);
            ASSERT_EQ(word, code);
            for (int j = i + 1; j < 32; ++j) {
                word = code ^ Bit(i) ^ Bit(j);
                ASSERT_EQ(ReferenceDecode(word), kRefTwoCorrected);
                ASSERT_EQ(word, code);
                for (int k = j + 1; k < 32; ++k) {
                    const CodeWord received = code ^ Bit(i) ^ Bit(j) ^ Bit(k);
                    word = received;
                    ASSERT_EQ(ReferenceDecode(word), kRefUncorrectable)
                        << i << ' ' << j << ' ' << k;
                    ASSERT_EQ(word, received);
                }
            }
        }
    }
}

TEST(ReferenceDecoder, FourErrorsAreDetectedOrMiscorrectedToAnotherCodeWord) {
    std::mt19937 random(9);
    for (const CodeWord code : RandomCodeWords(2000, 2)) {
        CodeWord errors = 0;
        while (std::popcount(errors) < 4) errors |= Bit(static_cast<int>(random() % 32));
        CodeWord word = code ^ errors;
        const std::uint16_t result = ReferenceDecode(word);
        if (result == kRefUncorrectable) {
            ASSERT_EQ(word, code ^ errors);
        } else {
            ASSERT_EQ(result, kRefTwoCorrected);
            ASSERT_EQ(std::popcount(word ^ code ^ errors), 2);
            ASSERT_NE(word, code);
            CodeWord again = word;
            ASSERT_EQ(ReferenceDecode(again), kRefNoError);
        }
    }
}

// The outcome is a function of the syndrome alone, so one word per syndrome covers every case;
// the check bits (word bits 21..31 carry syndrome bits 10..0) give a word for each, laid over
// random code words.
TEST(ReferenceDecoder, EqualsTheLiteralSearchOnEverySyndrome) {
    const std::vector<CodeWord> codes = RandomCodeWords(4, 6);
    for (unsigned s = 0; s < 2048; ++s) {
        CodeWord checks = 0;
        for (int b = 0; b < 11; ++b) checks |= ((s >> b) & 1u) << (31 - b);
        for (const CodeWord code : codes) {
            CodeWord fast = code ^ checks;
            CodeWord slow = fast;
            ASSERT_EQ(ReferenceDecode(fast), literal::ReferenceDecode(slow)) << s;
            ASSERT_EQ(fast, slow) << s;
        }
    }
}

}  // namespace
}  // namespace blockcode
