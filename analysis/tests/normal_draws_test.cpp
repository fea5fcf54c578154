// The Gaussian samples' normal draws: a standard normal by its moments and tail frequencies, the
// tail beyond the ziggurat's base drawn to its depth (not cut short). The hard decisions on BPSK:
// a bit settled by its cell decided as its full draw decides it, the error rate the normal's tail
// at every depth, the same stream on every path.
#include "normal_draws.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/channel.h"
#include "linearcode/instruction_sets.h"

namespace analysis {
namespace {

// Counts within 5 standard deviations of a binomial's mean: a correct generator does not fail.
void ExpectCount(std::uint64_t count, double trials, double probability, const char* what) {
    const double mean = trials * probability;
    const double band = 5 * std::sqrt(mean * (1 - probability)) + 1;
    EXPECT_NEAR(static_cast<double>(count), mean, band) << what;
}

TEST(NormalDraws, HaveTheMomentsAndTailsOfAStandardNormal) {
    Xoshiro256 draws(3, 1), fallback(3, 2);
    constexpr std::size_t kDraws = 1 << 20;
    double sum = 0, squares = 0;
    std::uint64_t beyond[4] = {};
    const double edges[4] = {1, 2, 3, 4};
    std::uint64_t negative = 0;
    for (std::size_t k = 0; k < kDraws; ++k) {
        const double x = NormalOfDraw(draws(), fallback);
        sum += x;
        squares += x * x;
        negative += x < 0 ? 1 : 0;
        for (int e = 0; e < 4; ++e) beyond[e] += std::abs(x) > edges[e] ? 1 : 0;
    }
    const auto n = static_cast<double>(kDraws);
    EXPECT_NEAR(sum / n, 0, 5 / std::sqrt(n));
    EXPECT_NEAR(squares / n, 1, 5 * std::sqrt(2 / n));
    ExpectCount(negative, n, 0.5, "negative");
    for (int e = 0; e < 4; ++e) ExpectCount(beyond[e], n, 2 * NormalTail(edges[e]), "beyond");
}

// Past 5.8 sigma, where a float Box-Muller stops, the tail keeps its share:
// P(X > 5.8 | X > r) = Q(5.8) / Q(r), some 54 in 2^21 draws.
TEST(NormalDraws, TheTailGoesOnPastFiveSigma) {
    Xoshiro256 random(9, 0);
    constexpr double kDraws = 1 << 21;
    std::uint64_t past = 0;
    double least = INFINITY;
    for (int i = 0; i < static_cast<int>(kDraws); ++i) {
        const double x = DrawNormalTail(random);
        least = std::min(least, x);
        past += x > 5.8 ? 1 : 0;
    }
    EXPECT_GE(least, kZigguratR);
    ExpectCount(past, kDraws, NormalTail(5.8) / NormalTail(kZigguratR), "past 5.8");
}

using linearcode::InstructionSet;

// The 64-bit draw of a bit's 16 bits completed by 44 low uniform bits.
std::uint64_t Completed(std::uint16_t bits, std::uint64_t low44) {
    return std::uint64_t{bits} >> 8 << 56 | low44 << 12 | (bits & 0xFFu);
}

// A near cell's every draw is taken at once (the generator untouched) within the decision, a far
// one's beyond it on the side of u's sign (the high bit of the 16): checked at the cell's ends
// and inside it, for every 16 bits, at decisions from below 1 to beyond the base's edge.
TEST(BpskDecisions, EveryNearOrFarCellDecidesAsItsFullDraws) {
    constexpr std::uint64_t kLow44 = (std::uint64_t{1} << 44) - 1;
    for (const double decision : {0.4, 1.0, 2.5646, 3.1654, kZigguratR, 3.8}) {
        const BpskDecisions decisions(1, 1, decision);
        std::size_t settled = 0;
        for (std::uint32_t value = 0; value < 65536; ++value) {
            const auto bits = static_cast<std::uint16_t>(value);
            const BpskDecisions::Cell cell = decisions.CellOfBits(bits);
            if (cell == BpskDecisions::Cell::kOpen) continue;
            ++settled;
            for (const std::uint64_t low : {std::uint64_t{0}, kLow44 / 3, kLow44}) {
                Xoshiro256 random(2, 3), untouched(2, 3);
                const double x = NormalOfDraw(Completed(bits, low), random);
                ASSERT_EQ(random(), untouched()) << "bits " << value << ", decision " << decision;
                if (cell == BpskDecisions::Cell::kNear) {
                    ASSERT_LE(std::abs(x), decision) << "bits " << value;
                } else {
                    ASSERT_GT(std::abs(x), decision) << "bits " << value;
                    ASSERT_EQ(x < 0, bits >> 15 == 0) << "bits " << value;
                }
            }
        }
        // Nearly all bits settle where the decision is far out.
        if (decision > 2) {
            EXPECT_GT(settled, 65536 * 96 / 100) << "decision " << decision;
        }
    }
}

std::vector<std::uint32_t> RandomWords(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> words(count);
    for (std::uint32_t& word : words) word = static_cast<std::uint32_t>(random());
    return words;
}

// Every path the processor runs gives the baseline's words, for frames of 32 bits (a step of the
// generators each, far bits decided at once) and 21 (across the steps), calls cut short; on all
// of them a near bit is never wrong and a far one wrong exactly when u's sign is the error's
// for the bit sent, the bits' 16 bits read from the generators as the class reads them.
TEST(BpskDecisions, EveryPathDecidesAlikeAndNearAndFarBitsByTheirCells) {
    struct Case {
        double decision;
        std::size_t bits;
        std::size_t perCall;
    };
    const Case cases[] = {
        {2.5646, 32, 128}, {3.1654, 21, 192}, {0.7, 32, 128}, {1.2, 21, 100}, {2.5646, 32, 5}};
    for (const Case& c : cases) {
        const std::vector<std::uint32_t> sent = RandomWords(1000, 7);
        const auto decide = [&](InstructionSet set) {
            BpskDecisions decisions(4, 9, c.decision, set);
            std::vector<std::uint32_t> words = sent;
            for (std::size_t first = 0; first < words.size(); first += c.perCall)
                decisions.Apply(words.data() + first, std::min(c.perCall, words.size() - first),
                                c.bits);
            return words;
        };
        const std::vector<std::uint32_t> baseline = decide(InstructionSet::kBaseline);
        for (const InstructionSet set : {InstructionSet::kAvx2, InstructionSet::kAvx512}) {
            if (!linearcode::ProcessorRuns(set)) continue;
            EXPECT_EQ(decide(set), baseline) << linearcode::InstructionSetName(set) << ", decision "
                                             << c.decision << ", " << c.bits << " bits";
        }

        const BpskDecisions cells(4, 9, c.decision);
        WideXoshiro wide(4, 9);
        std::size_t near = 0, far = 0;
        for (std::size_t first = 0; first < sent.size(); first += c.perCall) {
            const std::size_t frames = std::min(c.perCall, sent.size() - first);
            std::vector<std::uint64_t> draws((frames * c.bits + 31) / 32 * 8);
            wide.Fill(draws.data(), draws.size());
            for (std::size_t k = 0; k < frames * c.bits; ++k) {
                const std::size_t f = first + k / c.bits;
                const std::uint32_t bit = std::uint32_t{1} << k % c.bits;
                const auto own = static_cast<std::uint16_t>(draws[k / 4] >> 16 * (k % 4));
                const bool wrong = ((baseline[f] ^ sent[f]) & bit) != 0;
                switch (cells.CellOfBits(own)) {
                    case BpskDecisions::Cell::kNear:
                        ++near;
                        ASSERT_FALSE(wrong) << "bit " << k << ", decision " << c.decision;
                        break;
                    case BpskDecisions::Cell::kFar:
                        ++far;
                        ASSERT_EQ(wrong, (own >> 15 == 0) != ((sent[f] & bit) != 0))
                            << "bit " << k << ", decision " << c.decision;
                        break;
                    case BpskDecisions::Cell::kOpen:
                        break;
                }
            }
        }
        EXPECT_NE(near, 0u);
        EXPECT_NE(far, 0u);
    }
}

// The share of wrong bits is Q(decision) for 0s and 1s alike, from inside the layers to past
// the base's edge, where only the tail errs.
TEST(BpskDecisions, BitsAreWrongAsOftenAsTheNormalsTailSays) {
    struct Case {
        double decision;
        std::size_t bits;
        std::size_t frames;
    };
    const Case cases[] = {
        {0.5, 21, 1 << 14}, {2.5646, 32, 1 << 16}, {3.1654, 21, 1 << 18}, {3.9, 32, 1 << 18}};
    for (const Case& c : cases) {
        BpskDecisions decisions(6, 1, c.decision);
        const std::size_t perCall = BpskDecisions::kBatch / c.bits;
        std::uint64_t wrong[2] = {}, sent[2] = {};
        std::vector<std::uint32_t> words = RandomWords(perCall, 11);
        for (std::size_t done = 0; done < c.frames; done += perCall) {
            const std::vector<std::uint32_t> before = words;
            decisions.Apply(words.data(), perCall, c.bits);
            for (std::size_t f = 0; f < perCall; ++f) {
                const std::uint32_t counted = static_cast<std::uint32_t>((1ull << c.bits) - 1);
                const std::uint32_t ones = before[f] & counted, errors = before[f] ^ words[f];
                ASSERT_EQ(errors & ~counted, 0u);
                sent[1] += static_cast<std::uint64_t>(std::popcount(ones));
                sent[0] += c.bits - static_cast<std::uint64_t>(std::popcount(ones));
                wrong[1] += static_cast<std::uint64_t>(std::popcount(errors & ones));
                wrong[0] += static_cast<std::uint64_t>(std::popcount(errors & ~ones & counted));
            }
        }
        for (int bit = 0; bit < 2; ++bit)
            ExpectCount(wrong[bit], static_cast<double>(sent[bit]), NormalTail(c.decision),
                        bit == 0 ? "wrong 0s" : "wrong 1s");
    }
}

}  // namespace
}  // namespace analysis
