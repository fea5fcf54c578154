// Rank, span and kernel on small cases worked by hand, and on random matrices against their
// defining properties.
#include "linearcode/gf2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace linearcode {
namespace {

Word Random(std::mt19937_64& random, int length) {
    return Word(random(), random()) & Word::FirstBits(length);
}

bool Orthogonal(const Word& a, const Word& b) { return !(a & b).parity(); }

TEST(Gf2, RankAndSpanOnSmallCases) {
    const Word a = Word::Bit(0) | Word::Bit(100);
    const Word b = Word::Bit(1) | Word::Bit(100);
    const Word c = Word::Bit(127);
    EXPECT_EQ(Rank(std::vector<Word>{}), 0);
    EXPECT_EQ(Rank(std::vector<Word>{Word{}, Word{}}), 0);
    EXPECT_EQ(Rank(std::vector<Word>{a, b, c}), 3);
    EXPECT_EQ(Rank(std::vector<Word>{a, b, a ^ b, Word{}}), 2);
    EXPECT_EQ(Rank(std::vector<Word>{a, a}), 1);

    const std::vector<Word> ab = {a, b};
    EXPECT_TRUE(InSpan(ab, a ^ b));
    EXPECT_TRUE(InSpan(ab, Word{}));
    EXPECT_FALSE(InSpan(ab, c));
    EXPECT_FALSE(InSpan(ab, Word::Bit(0)));
}

TEST(Gf2, ReduceRowsTakesItsPivotsInTheOrderGiven) {
    // Rows x0 + x2 and x1 + x2: pivots 2 then 1 when column 2 comes first.
    const std::vector<Word> rows = {Word::Bit(0) | Word::Bit(2), Word::Bit(1) | Word::Bit(2)};
    const std::vector<int> order = {2, 1, 0};
    const EchelonForm form = ReduceRows(rows, order);
    EXPECT_EQ(form.pivots, (std::vector<int>{2, 1}));
    ASSERT_EQ(form.rows.size(), 2u);
    EXPECT_EQ(form.rows[0], Word::Bit(0) | Word::Bit(2));
    EXPECT_EQ(form.rows[1], Word::Bit(0) | Word::Bit(1));
    // The free column 0 gives the kernel vector x0 = x1 = x2 = 1.
    EXPECT_EQ(KernelVectorOfFreeColumn(form, 0), Word::FirstBits(3));
}

TEST(Gf2, KernelBasisOfRandomMatricesIsIndependentAndOrthogonalToEveryRow) {
    std::mt19937_64 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        const int length = 1 + static_cast<int>(random() % 128);
        std::vector<Word> rows(random() % 30);
        for (Word& row : rows) row = Random(random, length);
        // Now and then a row that repeats a sum of others.
        if (rows.size() > 2 && trial % 3 == 0) rows.back() = rows[0] ^ rows[1];

        const std::vector<Word> kernel = KernelBasis(rows, length);
        EXPECT_EQ(static_cast<int>(kernel.size()), length - Rank(rows)) << trial;
        EXPECT_EQ(Rank(kernel), static_cast<int>(kernel.size())) << trial;
        for (const Word& x : kernel) {
            EXPECT_TRUE((x & ~Word::FirstBits(length)).none()) << trial;
            for (const Word& row : rows) EXPECT_TRUE(Orthogonal(x, row)) << trial;
        }
        // The row space is the kernel's orthogonal complement: a vector lies in it exactly when
        // it is orthogonal to every kernel vector.
        for (int probe = 0; probe < 8; ++probe) {
            Word v = Random(random, length);
            if (probe % 2 == 0 && !rows.empty()) v = rows[random() % rows.size()] ^ rows[0];
            bool orthogonal = true;
            for (const Word& x : kernel) orthogonal = orthogonal && Orthogonal(x, v);
            EXPECT_EQ(InSpan(rows, v), orthogonal) << trial;
        }
    }
}

// The narrow span against its definitions on random sets of 11-bit vectors, some dependent: the
// elements are the distinct sums of subsets, two vectors reduce alike exactly when their sum is
// one of them, and an element is the sum of the vectors its combination names.
TEST(Gf2, NarrowSpanEnumeratesAndReducesModuloTheSpan) {
    std::mt19937_64 random(11);
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<std::uint32_t> vectors(static_cast<std::size_t>(trial % 7));
        for (std::uint32_t& v : vectors) v = static_cast<std::uint32_t>(random() & 0x7FF);
        if (vectors.size() > 2) vectors.push_back(vectors[0] ^ vectors[1]);

        NarrowSpan span;
        int grew = 0;
        std::vector<std::uint32_t> enlarged;
        for (const std::uint32_t v : vectors) {
            if (!span.Add(v)) continue;
            ++grew;
            enlarged.push_back(v);
        }
        std::set<std::uint32_t> sums;
        for (std::uint32_t subset = 0; subset < (1u << vectors.size()); ++subset) {
            std::uint32_t sum = 0;
            for (std::size_t i = 0; i < vectors.size(); ++i) {
                if ((subset >> i & 1u) != 0) sum ^= vectors[i];
            }
            sums.insert(sum);
        }
        const std::vector<std::uint32_t> elements = span.Elements();
        EXPECT_EQ(grew, span.dimension());
        EXPECT_EQ(elements.size(), std::size_t{1} << span.dimension());
        EXPECT_EQ(std::set<std::uint32_t>(elements.begin(), elements.end()), sums);
        EXPECT_EQ(span.Basis().size(), static_cast<std::size_t>(span.dimension()));
        for (int pair = 0; pair < 200; ++pair) {
            const auto a = static_cast<std::uint32_t>(random() & 0x7FF);
            const auto b = static_cast<std::uint32_t>(random() & 0x7FF);
            EXPECT_EQ(span.Reduce(a) == span.Reduce(b), sums.contains(a ^ b)) << a << " " << b;
            EXPECT_EQ(span.CombinationOf(a).has_value(), sums.contains(a)) << a;
        }
        // Each element is the sum of the vectors that enlarged the span its combination names.
        for (const std::uint32_t element : elements) {
            const std::optional<std::uint32_t> combination = span.CombinationOf(element);
            ASSERT_TRUE(combination) << element;
            std::uint32_t sum = 0;
            for (std::size_t k = 0; k < enlarged.size(); ++k) {
                if ((*combination >> k & 1u) != 0) sum ^= enlarged[k];
            }
            EXPECT_EQ(sum, element);
            EXPECT_EQ(*combination >> enlarged.size(), 0u);
        }
    }
}

}  // namespace
}  // namespace linearcode
