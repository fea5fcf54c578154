// The algebraic decoder: its field and designed distance, its equality with the bounded-distance
// table on every syndrome where both correct the same t, and what it refuses.
#include "linearcode/bch_decoder.h"

#include <gtest/gtest.h>

#include "linearcode/code_error.h"
#include "linearcode/code_presets.h"
#include "linearcode/weight_distribution.h"

namespace linearcode {
namespace {

TEST(BchDecoder, FindsTheFieldAndTheDesignedDistance) {
    struct Case {
        const char* name;
        int m, delta;
    };
    for (const Case& c :
         {Case{"hamming-7-4", 3, 3}, Case{"hamming-8-4", 3, 3}, Case{"bch-15-7", 4, 5},
          Case{"bch-32-21", 5, 5}, Case{"bch-63-51", 6, 5}, Case{"golay-23-12", 11, 5},
          Case{"golay-24-12", 11, 5}, Case{"bch-127-113", 7, 5}, Case{"bch-255-239", 8, 5},
          Case{"bch-511-493", 9, 5}, Case{"bch-1023-1003", 10, 5}}) {
        const BchDecoder bch(MakePreset(c.name));
        EXPECT_EQ(bch.fieldDegree(), c.m) << c.name;
        EXPECT_EQ(bch.designedDistance(), c.delta) << c.name;
    }
    // g = x + 1 has only the zero 1 = beta^0: no run, nothing to correct.
    EXPECT_EQ(BchDecoder(MakeCode("poly:0x3,15")).designedDistance(), 1);
}

TEST(BchDecoder, EqualsTheBoundedDistanceDecoderOnEverySyndrome) {
    for (const char* name : {"hamming-7-4", "hamming-8-4", "bch-15-7", "bch-32-21", "bch-63-51",
                             "bch-127-113", "bch-255-239", "bch-511-493", "bch-1023-1003"}) {
        const LinearCode code = MakePreset(name);
        ASSERT_EQ(BchDecoder(code).correctable(), CorrectableErrors(code)) << name;
        const TableDecoder algebraic = BuildAlgebraicDecoder(code);
        const TableDecoder bounded = BuildBoundedDistanceDecoder(code);
        const auto difference = FirstDifference(algebraic, bounded);
        EXPECT_FALSE(difference.has_value())
            << name << ": syndrome " << *difference << " algebraic "
            << TextOfWord(algebraic.toggle(*difference), code.length()) << " report "
            << int{algebraic.report(*difference)} << ", bounded "
            << TextOfWord(bounded.toggle(*difference), code.length()) << " report "
            << int{bounded.report(*difference)};
    }
}

// Each double-error-correcting preset's generator is m1(x) m3(x) over its primitive polynomial:
// the bench's code and bch-15-7 among them, their fields of x^5 + x^2 + 1 and x^4 + x + 1.
TEST(MinimalPolynomial, TheDoubleErrorCorrectingGeneratorsAreM1TimesM3) {
    struct Case {
        const char* name;
        std::uint32_t primitive;
    };
    for (const Case& c :
         {Case{"bch-15-7", 0x13}, Case{"bch-32-21", 0x25}, Case{"bch-127-113", 0x89},
          Case{"bch-255-239", 0x11D}, Case{"bch-511-493", 0x211}, Case{"bch-1023-1003", 0x409}}) {
        const LinearCode code = MakePreset(c.name);
        ASSERT_TRUE(code.cyclic().has_value()) << c.name;
        EXPECT_EQ(MinimalPolynomial(c.primitive, 1), c.primitive) << c.name;
        EXPECT_EQ(MultiplyPolynomials(MinimalPolynomial(c.primitive, 1),
                                      MinimalPolynomial(c.primitive, 3)),
                  code.cyclic()->generator)
            << c.name;
    }
    // Conjugates share their polynomial; alpha^0 = 1 has x + 1; alpha^5 in GF(16) has degree 2.
    EXPECT_EQ(MinimalPolynomial(0x13, 3), MinimalPolynomial(0x13, 6));
    EXPECT_EQ(MinimalPolynomial(0x13, 0), 0x3u);
    EXPECT_EQ(MinimalPolynomial(0x13, 5), 0x7u);
}

TEST(BchDecoder, CorrectsTheGolayCodeOnlyToItsDesignedDistance) {
    // d = 7 corrects three errors; the designed distance 5 only two, so some triples are flagged
    // (and, beyond, a block is never corrected to a wrong one within two).
    const LinearCode code = MakePreset("golay-23-12");
    const TableDecoder algebraic = BuildAlgebraicDecoder(code);
    const TableDecoder bounded = BuildBoundedDistanceDecoder(code);
    int triples = 0;
    for (std::uint32_t s = 0; s < code.syndromeCount(); ++s) {
        if (bounded.report(s) <= 2) {
            ASSERT_EQ(algebraic.entry(s), bounded.entry(s)) << s;
        } else {
            ASSERT_EQ(bounded.report(s), 3) << s;  // perfect: every syndrome has a leader
            ASSERT_EQ(algebraic.entry(s), (TableEntry{Word{}, kFlagged})) << s;
            ++triples;
        }
    }
    EXPECT_EQ(triples, 1771);
}

TEST(BchDecoder, RefusesCodesItCannotDecode) {
    EXPECT_THROW(BchDecoder(MakePreset("hsiao-22-16")), CodeError);  // no generator polynomial
    EXPECT_THROW(BchDecoder(MakeCode("poly:0x3,2")), CodeError);     // even length
    EXPECT_THROW(BchDecoder(MakeCode("poly:0x3,47")), CodeError);    // GF(2^23)
}

}  // namespace
}  // namespace linearcode
