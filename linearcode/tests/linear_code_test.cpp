// The matrix and the code: what they refuse, the generator basis and the coset representatives,
// the row texts, and the constructions of the cyclic and Hsiao presets.
#include "linearcode/linear_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>
#include <vector>

#include "linearcode/code_error.h"
#include "linearcode/code_presets.h"
#include "linearcode/gf2.h"

namespace linearcode {
namespace {

// The code's words: every generator word is a code block, and they are independent.
void ExpectGeneratorIsSystematicBasis(const LinearCode& code) {
    const auto& g = code.generator();
    ASSERT_EQ(static_cast<int>(g.size()), code.dimension()) << code.name();
    EXPECT_EQ(Rank(g), code.dimension()) << code.name();
    for (std::size_t j = 0; j < g.size(); ++j) {
        EXPECT_TRUE(code.isCodeword(g[j])) << code.name() << " word " << j;
        EXPECT_TRUE((g[j] & ~Word::FirstBits(code.length())).none()) << code.name();
        // Data bit j alone among the data positions.
        EXPECT_EQ(g[j] & code.dataMask(), Word::Bit(code.dataIndices()[j])) << code.name();
    }
}

TEST(LinearCode, EveryPresetHasItsSizesASystematicGeneratorAndACosetWordForEverySyndrome) {
    struct Case {
        const char* name;
        int n, k;
    };
    for (const Case& c :
         {Case{"bch-32-21", 32, 21}, Case{"hamming-7-4", 7, 4}, Case{"hamming-8-4", 8, 4},
          Case{"golay-23-12", 23, 12}, Case{"golay-24-12", 24, 12}, Case{"bch-15-7", 15, 7},
          Case{"bch-63-51", 63, 51}, Case{"hsiao-22-16", 22, 16}, Case{"hsiao-39-32", 39, 32},
          Case{"hsiao-72-64", 72, 64}, Case{"hsiao-137-128", 137, 128},
          Case{"hsiao-266-256", 266, 256}, Case{"bch-127-113", 127, 113},
          Case{"bch-255-239", 255, 239}, Case{"bch-511-493", 511, 493},
          Case{"bch-1023-1003", 1023, 1003}}) {
        const LinearCode code = MakePreset(c.name);
        EXPECT_EQ(code.name(), c.name);
        EXPECT_EQ(code.length(), c.n) << c.name;
        EXPECT_EQ(code.dimension(), c.k) << c.name;
        ExpectGeneratorIsSystematicBasis(code);
        // Data at indices 0..k-1 in both constructions, checks after them.
        for (int i = 0; i < c.n; ++i) EXPECT_EQ(code.isData(i), i < c.k) << c.name << " " << i;
        for (std::uint32_t s = 0; s < code.syndromeCount(); ++s) {
            const Word w = code.WordOfSyndrome(s);
            ASSERT_EQ(code.syndromeOf(w), s) << c.name;
            ASSERT_TRUE((w & code.dataMask()).none()) << c.name;
        }
    }
    EXPECT_EQ(PresetNames().size(), 16u);
}

TEST(LinearCode, EncodeIsTheSumOfTheDataBitsGeneratorWords) {
    const LinearCode code = MakePreset("hsiao-72-64");
    std::mt19937_64 random(11);
    for (int trial = 0; trial < 100; ++trial) {
        const Word data(random(), random());
        const Word block = code.Encode(data);
        EXPECT_TRUE(code.isCodeword(block));
        for (int j = 0; j < code.dimension(); ++j)
            EXPECT_EQ(block.test(code.dataIndices()[static_cast<std::size_t>(j)]), data.test(j));
    }
}

TEST(LinearCode, WithoutDataPositionsTheChecksTakeTheLowestPositions) {
    // Rows x5 + x4, x4 + x3 + x0 on indices 0..5: the pivots come from position 1 (index 5) up.
    const std::vector<std::string> rows = {"110000", "011001"};
    const LinearCode code(MatrixFromRowTexts(rows));
    EXPECT_EQ(code.dataIndices(), (std::vector<int>{0, 1, 2, 3}));
    ExpectGeneratorIsSystematicBasis(code);
    EXPECT_EQ(code.name(), "linear-6-4");
    EXPECT_EQ(code.nameOfIndex(0), "d0");
    EXPECT_EQ(code.nameOfPosition(1), "c1");

    // Data at {2, 3, 4, 5} leaves the checks {0, 1}, whose columns 0b01 and 0b00 have rank 1.
    CodeDescription description;
    description.dataIndices = {2, 3, 4, 5};
    EXPECT_THROW(LinearCode(MatrixFromRowTexts(rows), description), CodeError);
}

TEST(LinearCode, RefusesWhatIsNotACodeItCanHold) {
    const auto refuses = [](auto make, const char* what) {
        EXPECT_THROW(make(), CodeError) << what;
    };
    refuses([] { return ParityCheckMatrix(0, {1, 2}); }, "no rows");
    refuses([] { return ParityCheckMatrix(25, {1, 2}); }, "25 rows");
    refuses([] { return ParityCheckMatrix(2, {1, 4}); }, "a column beyond the rows");
    refuses([] { return ParityCheckMatrix(2, std::vector<std::uint32_t>(1025, 1)); },
            "1025 columns");
    refuses([] { return ParityCheckMatrix(2, {}); }, "no columns");
    refuses(
        [] {
            return MatrixFromRowTexts(std::vector<std::string>{"0101", "011"});
        },
        "rows of different lengths");
    refuses([] { return MatrixFromRowTexts(std::vector<std::string>{"01 1"}); }, "a space");
    refuses([] { return MatrixFromRowTexts(std::vector<std::string>{}); }, "no lines");
    refuses(
        [] {
            return LinearCode(MatrixFromRowTexts(std::vector<std::string>{"0110", "0110"}));
        },
        "dependent rows");
    refuses(
        [] {
            return LinearCode(MatrixFromRowTexts(std::vector<std::string>{"10", "01"}));
        },
        "no data bit");
    refuses(
        [] {
            CodeDescription description;
            description.dataIndices = {0, 0};
            return LinearCode(MatrixFromRowTexts(std::vector<std::string>{"1111"}), description);
        },
        "a data index twice");
    refuses(
        [] {
            CodeDescription description;
            description.positionNames = {"a", "b"};
            return LinearCode(MatrixFromRowTexts(std::vector<std::string>{"111"}), description);
        },
        "too few names");
    refuses(
        [] {
            CodeDescription description;
            description.romFieldBits = 9;
            return LinearCode(MatrixFromRowTexts(std::vector<std::string>{"111"}), description);
        },
        "a ROM field of 9 bits");
}

TEST(ParityCheckMatrix, RowTextsPutPosition1FirstAndReadBackTheSame) {
    // Row 1 "1000" has its 1 at position 1, the last index; row 2 at position 4, index 0.
    const std::vector<std::string> rows = {"1000", "0001", "1101"};
    const ParityCheckMatrix matrix = MatrixFromRowTexts(rows);
    EXPECT_EQ(matrix.length(), 4);
    EXPECT_EQ(matrix.checks(), 3);
    EXPECT_EQ(matrix.row(1), Word::Bit(3));
    EXPECT_EQ(matrix.row(2), Word::Bit(0));
    // Column of position 1: rows 1 and 3, the row 1 bit most significant.
    EXPECT_EQ(matrix.columnOfPosition(1), 0b101u);
    EXPECT_EQ(matrix.columnOfPosition(4), 0b011u);
    for (int j = 1; j <= 3; ++j)
        EXPECT_EQ(RowText(matrix, j), rows[static_cast<std::size_t>(j - 1)]);
    EXPECT_EQ(MatrixFromRows(4, matrix.rows()), matrix);
    EXPECT_THROW(MatrixFromRows(3, matrix.rows()), CodeError);  // row 1 reaches index 3
}

TEST(SyndromeTables, EqualTheXorOfTheColumnsOfAWordsOnes) {
    std::mt19937_64 random(5);
    for (const int n : {1, 7, 8, 9, 63, 64, 65, 127, 128}) {
        std::vector<std::uint32_t> columns(static_cast<std::size_t>(n));
        for (auto& c : columns) c = static_cast<std::uint32_t>(random()) & 0xFFFFFFu;
        const ParityCheckMatrix matrix(24, columns);
        const SyndromeTables tables(matrix);
        for (int trial = 0; trial < 50; ++trial) {
            const Word word(random(), random());
            std::uint32_t expected = 0;
            for (int i = 0; i < n; ++i) {
                if (word.test(i)) expected ^= columns[static_cast<std::size_t>(i)];
            }
            EXPECT_EQ(tables.Of(word), expected) << n;  // bits beyond n count for nothing
        }
    }
}

// The polynomial of a block of the cyclic part, coefficient x^e at index N - 1 - e, reduced
// modulo g: zero for every code block.
std::uint64_t RemainderOfBlock(const Word& block, int length, std::uint32_t generator) {
    const int m = 31 - std::countl_zero(generator);
    std::uint64_t remainder = 0;
    for (int e = length - 1; e >= 0; --e) {  // Horner, highest coefficient first
        remainder = remainder << 1 | (block.test(length - 1 - e) ? 1u : 0u);
        if ((remainder >> m & 1u) != 0) remainder ^= generator;
    }
    return remainder;
}

TEST(MakeCyclicCode, BlocksAreMultiplesOfTheGeneratorAndTheParityBitMakesTheirWeightEven) {
    for (const char* name :
         {"hamming-7-4", "hamming-8-4", "golay-24-12", "bch-63-51", "bch-32-21"}) {
        const LinearCode code = MakePreset(name);
        ASSERT_TRUE(code.cyclic().has_value()) << name;
        const CyclicForm form = *code.cyclic();
        for (const Word& block : code.generator()) {
            EXPECT_EQ(RemainderOfBlock(block, form.length, form.generator), 0u) << name;
            if (form.extended) {
                EXPECT_FALSE(block.parity()) << name;
            }
        }
        // Shifting a block cyclically keeps it a code block (the cyclic part of an extended code
        // is not itself closed: its parity bit follows).
        if (!form.extended) {
            const Word block = code.generator().front();
            Word shifted;
            for (int i = 0; i < form.length; ++i) {
                if (block.test(i)) shifted.set((i + 1) % form.length);
            }
            EXPECT_TRUE(code.isCodeword(shifted)) << name;
        }
    }
    const LinearCode extended = MakePreset("hamming-8-4");
    EXPECT_EQ(extended.nameOfPosition(1), "p");
    EXPECT_EQ(extended.nameOfIndex(4), "c0");
    EXPECT_EQ(MakeCyclicCode(0xB, 7, true).name(), "poly:0xB,7,+parity");
}

TEST(MakeCode, ReadsPresetsAndPolynomialsAndRefusesTheRest) {
    EXPECT_EQ(MakeCode("poly:0xb,7").matrix(), MakePreset("hamming-7-4").matrix());
    EXPECT_EQ(MakeCode("poly:11,7,+parity").matrix(), MakePreset("hamming-8-4").matrix());
    for (const char* bad : {"bch-31-21", "poly:", "poly:0x769", "poly:0x769,31,parity",
                            "poly:0x769,31,+parity,", "poly:0xZ,7", "poly:0xB,0x7",
                            "poly:0xB,6",             // x^3 + x + 1 does not divide x^6 - 1
                            "poly:0xA,7",             // no constant term
                            "poly:0x3,1024,+parity",  // 1025 positions
                            "poly:0x1,7"}) {          // degree 0: no checks
        EXPECT_THROW(MakeCode(bad), CodeError) << bad;
    }
    EXPECT_THROW(MakeHsiaoCode(4, 6), CodeError);  // 4 rows hold 4 + 0 odd columns of weight >= 3
}

TEST(MakeHsiaoCode, TakesWeight3ColumnsInLexicographicOrderThenWeight5ThenTheUnitColumns) {
    const LinearCode code = MakePreset("hsiao-22-16");
    const ParityCheckMatrix& h = code.matrix();
    // Rows {1,2,3}, {1,2,4}, {1,2,5}, {1,2,6}, {1,3,4} of 6: row 1 is bit 5.
    EXPECT_EQ(h.column(0), 0b111000u);
    EXPECT_EQ(h.column(1), 0b110100u);
    EXPECT_EQ(h.column(3), 0b110001u);
    EXPECT_EQ(h.column(4), 0b101100u);
    EXPECT_EQ(h.column(15), 0b010011u);  // the 16th row set: {2,5,6}
    for (int j = 0; j < 6; ++j) EXPECT_EQ(h.column(16 + j), 0b100000u >> j);

    const LinearCode wide = MakePreset("hsiao-72-64");
    std::vector<std::uint32_t> seen;
    for (int i = 0; i < 72; ++i) {
        const std::uint32_t column = wide.matrix().column(i);
        const int weight = std::popcount(column);
        EXPECT_EQ(weight, i < 56 ? 3 : i < 64 ? 5 : 1) << i;
        if (i > 0 && i < 64 && weight == std::popcount(seen.back())) {
            EXPECT_LT(column, seen.back()) << i;  // lexicographic row sets: falling values
        }
        seen.push_back(column);
    }
    EXPECT_EQ(wide.matrix().column(56), 0b11111000u);

    // The wide ones: all C(9, 3) = 84 columns of weight 3 and then 44 of weight 5 for 128 data
    // bits; C(10, 3) = 120, then 136 of the 252 of weight 5 for 256.
    for (const auto& [name, threes] : {std::pair{"hsiao-137-128", 84}, {"hsiao-266-256", 120}}) {
        const LinearCode code = MakePreset(name);
        const int k = code.dimension(), r = code.checkCount();
        std::vector<std::uint32_t> columns = code.matrix().columns();
        for (int i = 0; i < k; ++i) {
            EXPECT_EQ(std::popcount(columns[i]), i < threes ? 3 : 5) << name << " " << i;
            if (i > 0 && i != threes) {
                EXPECT_LT(columns[i], columns[i - 1]) << name << " " << i;
            }
        }
        for (int j = 0; j < r; ++j) EXPECT_EQ(columns[k + j], 1u << (r - 1 - j)) << name;
        std::sort(columns.begin(), columns.end());
        EXPECT_EQ(std::adjacent_find(columns.begin(), columns.end()), columns.end()) << name;
    }
}

}  // namespace
}  // namespace linearcode
