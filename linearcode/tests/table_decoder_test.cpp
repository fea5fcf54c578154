// The bounded-distance decoder: every received word of the short codes, the perfect codes'
// behaviour, the Hsiao codes' single and double errors, ties when t is given too large, and the
// table's own construction and comparison.
#include "linearcode/table_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "linearcode/code_error.h"
#include "linearcode/code_presets.h"
#include "linearcode/weight_distribution.h"

namespace linearcode {
namespace {

std::uint64_t Binomial(int n, int k) {
    std::uint64_t b = 1;
    for (int i = 1; i <= k; ++i)
        b = b * static_cast<std::uint64_t>(n - k + i) / static_cast<std::uint64_t>(i);
    return b;
}

// What the decoder makes of every error pattern e sent on the block `sent`, by the weight of e.
struct Outcomes {
    std::vector<std::uint64_t> corrected, wrong, flagged;
};

// Every one of the 2^n received words. An unflagged word must come out a code block at the
// distance the report gives, at most t; then the unflagged words number 2^k * V(n, t) exactly
// when every word within t of a code block is corrected, the spheres of radius t being disjoint.
Outcomes SweepAllWords(const LinearCode& code, const TableDecoder& decoder, const Word& sent) {
    const int n = code.length();
    const int t = CorrectableErrors(code);
    Outcomes out{std::vector<std::uint64_t>(static_cast<std::size_t>(n) + 1),
                 std::vector<std::uint64_t>(static_cast<std::size_t>(n) + 1),
                 std::vector<std::uint64_t>(static_cast<std::size_t>(n) + 1)};
    std::uint64_t unflagged = 0;
    for (std::uint64_t e = 0; e < std::uint64_t{1} << n; ++e) {
        const Word pattern(e, 0);
        const Word received = sent ^ pattern;
        const Decoded decoded = decoder.Decode(received);
        const auto w = static_cast<std::size_t>(pattern.popcount());
        if (decoded.flagged()) {
            ++out.flagged[w];
            EXPECT_EQ(decoded.word, received);
            continue;
        }
        ++unflagged;
        ++(decoded.word == sent ? out.corrected : out.wrong)[w];
        if (!code.isCodeword(decoded.word) ||
            (decoded.word ^ received).popcount() != decoded.report || decoded.report > t) {
            ADD_FAILURE() << code.name() << ": received " << TextOfWord(received, n)
                          << " decoded to " << TextOfWord(decoded.word, n) << ", report "
                          << int{decoded.report};
            return out;
        }
    }
    std::uint64_t sphere = 0;
    for (int w = 0; w <= t; ++w) sphere += Binomial(n, w);
    EXPECT_EQ(unflagged, (std::uint64_t{1} << code.dimension()) * sphere) << code.name();
    return out;
}

TEST(BoundedDistanceDecoder, DecodesEveryWordOfTheShortestCodesToTheCodeBlockWithinT) {
    for (const char* name : {"hamming-8-4", "bch-15-7"}) {
        const LinearCode code = MakePreset(name);
        const Outcomes out =
            SweepAllWords(code, BuildBoundedDistanceDecoder(code), code.Encode(Word(0x5Au, 0)));
        const int t = CorrectableErrors(code);
        for (int w = 0; w <= code.length(); ++w) {
            const auto i = static_cast<std::size_t>(w);
            EXPECT_EQ(out.corrected[i], w <= t ? Binomial(code.length(), w) : 0u)
                << name << " " << w;
        }
    }
}

// The same check a coset at a time, for the codes whose 2^n words are too many for a test: the
// decoder's outcome on a word depends on its syndrome alone, which the words of the coset of
// WordOfSyndrome(s) and a few random code blocks confirm.
TEST(BoundedDistanceDecoder, DecodesEveryCosetOfTheLongerCodesToTheCodeBlockWithinT) {
    std::mt19937_64 random(9);
    for (const char* name :
         {"golay-24-12", "hsiao-22-16", "hsiao-39-32", "hsiao-72-64", "bch-32-21", "bch-63-51"}) {
        const LinearCode code = MakePreset(name);
        const TableDecoder decoder = BuildBoundedDistanceDecoder(code);
        const int n = code.length();
        const int t = CorrectableErrors(code);
        std::uint64_t corrected = 0;
        for (std::uint32_t s = 0; s < code.syndromeCount(); ++s) {
            const Word leader = code.WordOfSyndrome(s);
            const Decoded decoded = decoder.Decode(leader);
            const Word block = code.Encode(Word(random(), random()));
            ASSERT_EQ(decoder.Decode(leader ^ block),
                      (Decoded{decoded.word ^ block, decoded.report}))
                << name << " " << s;
            if (decoded.flagged()) {
                ASSERT_EQ(decoded.word, leader) << name << " " << s;
                continue;
            }
            ++corrected;
            ASSERT_TRUE(code.isCodeword(decoded.word)) << name << " " << s;
            ASSERT_EQ((decoded.word ^ leader).popcount(), decoded.report) << name << " " << s;
            ASSERT_LE(decoded.report, t) << name << " " << s;
        }
        std::uint64_t sphere = 0;
        for (int w = 0; w <= t; ++w) sphere += Binomial(n, w);
        EXPECT_EQ(corrected, sphere) << name;
    }
}

TEST(BoundedDistanceDecoder, ThePerfectCodesCorrectUpToTAndDeliverEveryHeavierPatternWrong) {
    for (const char* name : {"golay-23-12", "hamming-7-4"}) {
        const LinearCode code = MakePreset(name);
        const int t = name[0] == 'g' ? 3 : 1;
        ASSERT_EQ(CorrectableErrors(code), t);
        const Outcomes out =
            SweepAllWords(code, BuildBoundedDistanceDecoder(code), code.generator().back());
        for (int w = 0; w <= code.length(); ++w) {
            const auto i = static_cast<std::size_t>(w);
            EXPECT_EQ(out.flagged[i], 0u) << name << " " << w;
            EXPECT_EQ(out.corrected[i], w <= t ? Binomial(code.length(), w) : 0u)
                << name << " " << w;
            EXPECT_EQ(out.wrong[i], w <= t ? 0u : Binomial(code.length(), w)) << name << " " << w;
        }
    }
}

TEST(BoundedDistanceDecoder, HsiaoCodesCorrectEverySingleAndFlagEveryDouble) {
    std::mt19937_64 random(3);
    for (const char* name : {"hsiao-22-16", "hsiao-39-32", "hsiao-72-64"}) {
        const LinearCode code = MakePreset(name);
        const TableDecoder decoder = BuildBoundedDistanceDecoder(code);
        const Word sent = code.Encode(Word(random(), random()));
        const int n = code.length();
        for (int i = 0; i < n; ++i) {
            const Decoded single = decoder.Decode(sent ^ Word::Bit(i));
            EXPECT_EQ(single, (Decoded{sent, 1})) << name << " " << i;
            for (int j = i + 1; j < n; ++j) {
                const Word received = sent ^ Word::Bit(i) ^ Word::Bit(j);
                EXPECT_EQ(decoder.Decode(received), (Decoded{received, kFlagged}))
                    << name << " " << i << " " << j;
            }
        }
        EXPECT_EQ(decoder.Decode(sent), (Decoded{sent, 0})) << name;
    }
}

TEST(BoundedDistanceDecoder, FlagsASyndromeThatTwoPatternsOfLeastWeightShare) {
    // In the (8,4,4) code every coset of a double error holds four doubles: t = 2 corrects no
    // more than t = 1. The perfect (7,4) code has no syndrome left for weight 2 at all.
    for (const char* name : {"hamming-8-4", "hamming-7-4"}) {
        const LinearCode code = MakePreset(name);
        EXPECT_EQ(BuildBoundedDistanceDecoder(code, 2), BuildBoundedDistanceDecoder(code, 1))
            << name;
    }
    // t = 0 only detects.
    const LinearCode code = MakePreset("bch-15-7");
    const TableDecoder detector = BuildBoundedDistanceDecoder(code, 0);
    EXPECT_EQ(detector.report(0), 0);
    for (std::uint32_t s = 1; s < code.syndromeCount(); ++s) {
        ASSERT_EQ(detector.entry(s), (TableEntry{Word{}, kFlagged})) << s;
    }
    EXPECT_THROW(BuildBoundedDistanceDecoder(code, 16), CodeError);
    EXPECT_THROW(BuildBoundedDistanceDecoder(code, -1), CodeError);
}

TEST(TableDecoder, IsComparedByItsEntriesAndKeepsEachToggleMaskOnce) {
    const LinearCode code = MakePreset("bch-32-21");
    const TableDecoder bounded = BuildBoundedDistanceDecoder(code);
    EXPECT_EQ(bounded.distinctToggles(), 1u + 32u + 496u);

    // The same table rebuilt from its entries compares equal; one changed entry does not.
    const TableDecoder copy = TableDecoder::FromFunction(
        code.matrix(), [&](std::uint32_t s) { return bounded.entry(s); });
    EXPECT_EQ(copy, bounded);
    EXPECT_EQ(copy.distinctToggles(), bounded.distinctToggles());
    const TableDecoder changed = TableDecoder::FromFunction(code.matrix(), [&](std::uint32_t s) {
        return s == 1234 ? TableEntry{Word::Bit(5), 1} : bounded.entry(s);
    });
    EXPECT_FALSE(changed == bounded);
    EXPECT_EQ(FirstDifference(changed, bounded), 1234u);
    EXPECT_EQ(FirstDifference(bounded, copy), std::nullopt);

    // Decode toggles the entry's mask and passes its report on.
    const Word received = code.Encode(Word(0x1234u, 0)) ^ Word::Bit(3) ^ Word::Bit(31);
    EXPECT_EQ(changed.Decode(received).word,
              received ^ changed.toggle(changed.syndromeOf(received)));
    EXPECT_EQ(bounded.Decode(received), (Decoded{code.Encode(Word(0x1234u, 0)), 2}));
}

// The one-block decoding of 16-byte blocks gives what that of Words gives, on both lanes and at
// the top position.
TEST(TableDecoder, DecodesSixteenByteBlocksAsWords) {
    std::mt19937_64 random(5);
    for (const char* name : {"bch-32-21", "hsiao-72-64", "bch-127-113"}) {
        const LinearCode code = MakePreset(name);
        const TableDecoder decoder = BuildBoundedDistanceDecoder(code);
        const int n = code.length();
        for (int trial = 0; trial < 2000; ++trial) {
            Word received =
                code.Encode(Word(random(), random()) & Word::FirstBits(code.dimension()));
            for (int e = static_cast<int>(random() % 4); e > 0; --e)
                received.flip(static_cast<int>(random() % static_cast<std::uint64_t>(n)));
            if (trial == 0) received = Word::Bit(n - 1);
            const Decoded wide = decoder.Decode(received);
            const NarrowDecoded narrow = decoder.Decode(Word128(received));
            ASSERT_EQ(Word(narrow.word), wide.word) << name << " " << trial;
            ASSERT_EQ(narrow.report, wide.report) << name << " " << trial;
        }
    }
}

}  // namespace
}  // namespace linearcode
