// The survey of any code against decoding every pattern on every code block of small codes,
// the bench's survey as its (32,21) code's, and the behaviour of perfect and Hsiao codes.
#include "analysis/code_survey.h"

#include <gtest/gtest.h>

#include "analysis/bench_table_decoders.h"
#include "analysis/weight_survey.h"
#include "code_survey_cells.h"
#include "code_survey_transform.h"
#include "code_test_decoders.h"
#include "test_matrices.h"

namespace analysis {
namespace {

using namespace codetests;

CodeOutcomeCounts InBlocks(CodeOutcomeCounts counts, const CodeSurvey& survey) {
    const int shift = survey.dimension - survey.caseDimension;
    for (Count* count : {&counts.corrected, &counts.flagged, &counts.miscorrected,
                         &counts.dataBitErrors, &counts.flaggedDataBitErrors})
        *count <<= shift;
    return counts;
}

void ExpectEqualToBruteForce(const CodeSurvey& survey, const BruteForceRows& brute,
                             const std::string& name) {
    const int n = survey.length;
    ASSERT_EQ(survey.byWeight.size(), static_cast<std::size_t>(n + 1)) << name;
    for (int w = 0; w <= n; ++w) {
        const CodeSurveyRow& row = survey.byWeight[w];
        EXPECT_EQ(row.patterns, brute.byWeight[w].patterns) << name << ", weight " << w;
        EXPECT_EQ(InBlocks(row.reference, survey), brute.byWeight[w].reference)
            << name << ", reference, weight " << w;
        EXPECT_EQ(InBlocks(row.underTest, survey), brute.byWeight[w].underTest)
            << name << ", under test, weight " << w;
    }
    for (int length = 1; length <= n; ++length) {
        const CodeSurveyRow& row = survey.byBurst[length];
        EXPECT_EQ(row.patterns, brute.byBurst[length].patterns) << name << ", burst " << length;
        EXPECT_EQ(InBlocks(row.reference, survey), brute.byBurst[length].reference)
            << name << ", reference, burst " << length;
        EXPECT_EQ(InBlocks(row.underTest, survey), brute.byBurst[length].underTest)
            << name << ", under test, burst " << length;
    }
}

// The paths of longer codes, whose tables hold wider cells, count the same on a short one.
void ExpectTheSameInEveryCellWidth(const LinearCode& code, const TableDecoder& reference,
                                   const TableDecoder& underTest, const CodeSurvey& survey,
                                   const std::string& name) {
    using detail::CellWidth;
    for (const CellWidth width :
         {CellWidth::kOneWord, CellWidth::kTwoWords, CellWidth::kNarrowCount, CellWidth::kCount}) {
        EXPECT_EQ(detail::SurveyCodeInCells(code, reference, underTest,
                                            {code.length(), linearcode::Word()}, width),
                  survey)
            << name << ", cell width " << static_cast<int>(width);
    }
}

TEST(SurveyCode, EqualsDecodingEveryPatternOnEveryCodeBlock) {
    for (const char* preset : {"hamming-7-4", "hamming-8-4", "bch-15-7"}) {
        const LinearCode code = linearcode::MakePreset(preset);
        const TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
        for (const NamedDecoder& underTest : DecodersUnderTest(code)) {
            const std::string name = std::string(preset) + ", " + underTest.name;
            const CodeSurvey survey = SurveyCode(code, reference, underTest.decoder);
            ExpectEqualToBruteForce(
                survey, SurveyByBruteForce(code, reference, underTest.decoder, true), name);
            ExpectTheSameInEveryCellWidth(code, reference, underTest.decoder, survey, name);
        }
    }
}

// The transform, run on codes where the walk is chosen, against brute force and the walk: the
// decoders under test give V of every dimension from 0 to r, a zero and a repeated column
// rank-deficient windows, and a check more a matrix whose syndromes outnumber the code's.
TEST(SurveyCodeByTransform, EqualsDecodingEveryPatternAndTheWalk) {
    for (const char* preset : {"hamming-7-4", "hamming-8-4", "bch-15-7", "golay-23-12"}) {
        const LinearCode code = linearcode::MakePreset(preset);
        const TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
        const bool bruteForce = code.length() <= 15;
        for (const NamedDecoder& underTest : DecodersUnderTest(code)) {
            const std::string name = std::string(preset) + ", " + underTest.name;
            for (const unsigned threads : {1u, 3u}) {
                const CodeSurvey survey =
                    detail::SurveyCodeByTransform(code, reference, underTest.decoder, threads);
                if (threads == 1 && bruteForce)
                    ExpectEqualToBruteForce(
                        survey, SurveyByBruteForce(code, reference, underTest.decoder, true), name);
                EXPECT_EQ(survey, detail::SurveyCodeInCells(code, reference, underTest.decoder,
                                                            {code.length(), Word()},
                                                            detail::CellWidth::kCount))
                    << name << ", " << threads << " threads";
            }
        }
    }
}

// Longer codes, where the walk is still quick: presets and random codes past n = 64 (both lanes of
// a word), against the walk; the survey of each picks the transform above 2^10 classes.
TEST(SurveyCodeByTransform, EqualsTheWalkOnLongerCodes) {
    std::vector<std::pair<std::string, LinearCode>> codes;
    for (const char* preset : {"bch-63-51", "hsiao-39-32", "hsiao-72-64"})
        codes.emplace_back(preset, linearcode::MakePreset(preset));
    for (const auto& [checks, length] :
         std::vector<std::pair<int, int>>{{11, 40}, {12, 80}, {13, 47}}) {
        codes.emplace_back("random " + std::to_string(length) + "," + std::to_string(checks),
                           LinearCode(RandomFullRankMatrix(checks, length, 5u + checks)));
    }
    for (const auto& [preset, code] : codes) {
        const TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
        std::vector<NamedDecoder> decoders = DecodersUnderTest(code);
        // The walk takes seconds in a debug build: past n = 62 its own ROM and the repeated column
        // alone, and no check more (2^(r + 1) classes) past r = 12.
        if (code.length() > 62) decoders = {decoders[0], decoders[2]};
        if (code.matrix().checks() > 12 && decoders.size() > 4) decoders.pop_back();
        for (const NamedDecoder& underTest : decoders) {
            const std::string name = preset + ", " + underTest.name;
            const CodeSurvey walked =
                detail::SurveyCodeInCells(code, reference, underTest.decoder,
                                          {code.length(), Word()}, detail::CellWidth::kCount);
            EXPECT_EQ(detail::SurveyCodeByTransform(code, reference, underTest.decoder, 4), walked)
                << name;
            EXPECT_EQ(SurveyCode(code, reference, underTest.decoder), walked) << name;
            // At the least limit the survey allows, one thread: the same counts.
            EXPECT_EQ(SurveyCode(code, reference, underTest.decoder,
                                 CodeSurveyBytes(code, reference, underTest.decoder)),
                      walked)
                << name << ", at its memory figure";
        }
    }
}

TEST(WalshHadamard, EqualsItsDefinitionAtEverySize) {
    std::mt19937 random(3);
    for (int bits = 0; bits <= 15; ++bits) {
        const std::size_t size = std::size_t{1} << bits;
        std::vector<std::int32_t> values(size);
        for (std::int32_t& v : values) v = static_cast<std::int32_t>(random() % 3);
        std::vector<std::int32_t> transform = values;
        detail::WalshHadamard(transform.data(), bits);
        for (std::size_t u = 0; u < size; u += 1 + size / 64) {
            std::int32_t expected = 0;
            for (std::size_t s = 0; s < size; ++s)
                expected += std::popcount(u & s) % 2 == 0 ? values[s] : -values[s];
            EXPECT_EQ(transform[u], expected) << bits << " bits, u = " << u;
        }
    }
}

TEST(KrawtchoukTable, EqualsTheSumOfBinomials) {
    for (const int length : {1, 7, 128}) {
        const auto table = detail::KrawtchoukTable(length);
        for (int x = 0; x <= length; x += 1 + length / 9) {
            for (int w = 0; w <= length; ++w) {
                // K_w(x) = sum_i (-1)^i C(x, i) C(n - x, w - i); at n <= 128 one of the two
                // binomials fits a word.
                Count expected;
                for (int i = 0; i <= std::min(w, x); ++i) {
                    const Count left = Binomial(x, i), right = Binomial(length - x, w - i);
                    ASSERT_TRUE(left.fitsUint64() || right.fitsUint64());
                    const Count product =
                        left.fitsUint64() ? right * left.limb(0) : left * right.limb(0);
                    if (i % 2 == 0)
                        expected += product;
                    else
                        expected -= product;
                }
                EXPECT_EQ(table[x][w], expected) << length << ", x = " << x << ", w = " << w;
            }
        }
    }
}

TEST(SurveyCode, EqualsDecodingEveryPatternOfTheGolayAndHsiaoCodes) {
    const LinearCode golay = linearcode::MakePreset("golay-23-12");
    const TableDecoder golayReference = linearcode::BuildBoundedDistanceDecoder(golay);
    const TableDecoder golayUnderTest = RomDecoderOf(WithColumns(golay.matrix(), {{2, 0}}), 3);
    ExpectEqualToBruteForce(SurveyCode(golay, golayReference, golayUnderTest),
                            SurveyByBruteForce(golay, golayReference, golayUnderTest, false),
                            "golay-23-12, zero column");

    const LinearCode hsiao = linearcode::MakePreset("hsiao-22-16");
    const TableDecoder hsiaoReference = linearcode::BuildBoundedDistanceDecoder(hsiao);
    const TableDecoder hsiaoUnderTest =
        RomDecoderOf(WithColumns(hsiao.matrix(), {{5, hsiao.matrix().column(20)}}), 1);
    ExpectEqualToBruteForce(SurveyCode(hsiao, hsiaoReference, hsiaoUnderTest),
                            SurveyByBruteForce(hsiao, hsiaoReference, hsiaoUnderTest, false),
                            "hsiao-22-16, repeated column");
}

// The bench's survey is the survey of its code: by the walk in every cell width and by the
// transform on one thread or several, the same counts.
TEST(SurveyCode, TheBenchsSurveyIsThe32_21CodesInEveryMethod) {
    using testmatrices::MatrixFromColumns;
    auto damaged = testmatrices::DuplicateColumn();
    damaged[20 - 1] = 0;
    std::mt19937 random(11);
    const std::vector<std::pair<std::string, ParityMatrix>> matrices = {
        {"reference", testmatrices::ReferenceMatrix()},
        {"swapped", testmatrices::SwappedMatrix()},
        {"damaged", MatrixFromColumns(damaged)},
        {"random", testmatrices::RandomMatrix(random)},
    };
    for (const auto& [name, matrix] : matrices) {
        const DecoderPair pair = MakeDecoderPair(matrix);
        const CodeSurvey bench = SurveyWeightsAndBursts(pair, 1);
        const TableDecoder reference = TableDecoderOf(pair.reference);
        const TableDecoder underTest = TableDecoderOf(pair.underTest);
        const LinearCode code = BenchCodeOf(pair.reference);
        EXPECT_EQ(bench.length, 32) << name;
        EXPECT_EQ(bench.dimension, 21) << name;
        EXPECT_EQ(bench.caseDimension, CodeSyndromeDimension(pair)) << name;
        EXPECT_EQ(SurveyWeightsAndBursts(pair, 4), bench) << name;
        ExpectTheSameInEveryCellWidth(code, reference, underTest, bench, name);
        EXPECT_EQ(detail::SurveyCodeByTransform(code, reference, underTest, 3), bench) << name;
    }
}

// Longer codes on ranges of 2^16 patterns, the base on the fixed indices random, or zero; the
// decoders under test whose code blocks give at most 4 syndromes, so that the brute force stays
// short (the random matrices, whose code blocks give every syndrome, are held against the brute
// force on the short codes above).
TEST(SurveyCodeWeightsOnRange, EqualsDecodingEveryPatternOfRangesOfLongerCodes) {
    std::mt19937_64 random(39);
    for (const char* preset : {"bch-63-51", "hsiao-39-32", "hsiao-72-64"}) {
        const LinearCode code = linearcode::MakePreset(preset);
        const TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
        const int n = code.length();
        const Word fixed = Word::FirstBits(n) & ~Word::FirstBits(16);
        for (const NamedDecoder& underTest : DecodersUnderTest(code)) {
            if (SpanOfCodeSyndromes(code, underTest.decoder).size() > 4) continue;
            for (const Word& base : {Word(), Word(random(), random()) & fixed}) {
                const CodeBlockRange range{16, base};
                const std::string name = std::string(preset) + ", " + underTest.name + ", base " +
                                         linearcode::TextOfWord(base, n);
                const CodeSurvey survey =
                    SurveyCodeWeightsOnRange(code, reference, underTest.decoder, range);
                const std::vector<CodeSurveyRow> brute =
                    WeightRowsOfRangeByBruteForce(code, reference, underTest.decoder, range);
                ASSERT_EQ(survey.byWeight.size(), brute.size()) << name;
                for (std::size_t w = 0; w < brute.size(); ++w)
                    EXPECT_EQ(survey.byWeight[w], brute[w]) << name << ", weight " << w;
                EXPECT_TRUE(survey.byBurst.empty()) << name;
            }
        }
    }
}

// The bench's ranges, which fix the high positions, against its brute force.
TEST(SurveyCodeWeightsOnRange, EqualsTheBenchsBruteForceOnRangesOfThe32_21Code) {
    for (const ParityMatrix& matrix :
         {testmatrices::ReferenceMatrix(), testmatrices::SwappedMatrix()}) {
        const DecoderPair pair = MakeDecoderPair(matrix);
        const LinearCode code = BenchCodeOf(pair.reference);
        const TableDecoder reference = TableDecoderOf(pair.reference);
        const TableDecoder underTest = TableDecoderOf(pair.underTest);
        for (const BlockRange benchRange : {BlockRange{12, 0x9F3}, BlockRange{20, 0x5A5A5}}) {
            const int free = 32 - benchRange.fixedBits;
            const std::vector<CodeSurveyRow> brute =
                CountWeightOutcomesByBruteForce(pair, benchRange, 2);
            const CodeSurvey core = SurveyCodeWeightsOnRange(
                code, reference, underTest, {free, Word::FromUint32(benchRange.prefix << free)});
            EXPECT_EQ(core.byWeight, brute) << benchRange.fixedBits;
            EXPECT_EQ(CountWeightOutcomes(pair, benchRange), brute) << benchRange.fixedBits;
        }
    }
    const LinearCode seven = linearcode::MakePreset("hamming-7-4");
    const TableDecoder decoder = linearcode::BuildBoundedDistanceDecoder(seven);
    EXPECT_THROW(SurveyCodeWeightsOnRange(seven, decoder, decoder, {3, Word::Bit(1)}),
                 std::invalid_argument);
}

// A perfect code corrects every pattern within its radius and every other pattern lands in the
// sphere of a wrong code block: nothing is ever flagged.
TEST(SurveyCode, ThePerfectGolayCodeNeverFlags) {
    const LinearCode code = linearcode::MakePreset("golay-23-12");
    const TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
    const CodeSurvey survey = SurveyCode(code, reference, RomDecoderOf(code.matrix(), 3));
    ASSERT_EQ(survey.caseDimension, 0);
    for (int w = 0; w <= 23; ++w) {
        const CodeSurveyRow& row = survey.byWeight[w];
        for (const CodeOutcomeCounts* counts : {&row.reference, &row.underTest}) {
            EXPECT_EQ(counts->flagged, Count()) << w;
            EXPECT_EQ(counts->corrected, w <= 3 ? row.patterns : Count()) << w;
            EXPECT_EQ(counts->miscorrected, w <= 3 ? Count() : row.patterns) << w;
        }
    }
}

TEST(SurveyCode, AHsiaoCodeCorrectsEverySingleAndFlagsEveryDouble) {
    const LinearCode code = linearcode::MakePreset("hsiao-72-64");
    const TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
    const CodeSurvey survey = SurveyCode(code, reference, RomDecoderOf(code.matrix(), 1));
    for (const CodeOutcomeCounts* counts :
         {&survey.byWeight[1].reference, &survey.byWeight[1].underTest}) {
        EXPECT_EQ(counts->corrected, Count(72));
        EXPECT_EQ(counts->dataBitErrors, Count());
    }
    for (const CodeOutcomeCounts* counts :
         {&survey.byWeight[2].reference, &survey.byWeight[2].underTest}) {
        EXPECT_EQ(counts->flagged, Count(72 * 71 / 2));
        // Each flagged double delivers its data bits as received: C(64,2) * 2 + 64 * 8.
        EXPECT_EQ(counts->dataBitErrors, Count(64 * 63 + 64 * 8));
        EXPECT_EQ(counts->flaggedDataBitErrors, counts->dataBitErrors);
    }
    EXPECT_EQ(survey.byBurst[2].reference.flagged, Count(71));
    // The whole survey at n = 72: every row adds up to its patterns.
    for (int w = 0; w <= 72; ++w)
        EXPECT_EQ(survey.byWeight[w].underTest.cases(), Binomial(72, w)) << w;
}

// Codes beyond 128 positions, whose counts pass 2^192 (C(255, 127) is near 2^251): every row
// adds up to C(n, w), the bounded-distance decoder corrects every pattern within its reach, and
// the weights of a range of 16 free positions equal decoding each of its patterns (the walk's
// wide cells: hsiao-266-256, of 2^10 syndromes).
TEST(SurveyCode, CountsCodesBeyond128PositionsExactly) {
    const struct {
        const char* preset;
        int corrects;
    } cases[] = {{"bch-255-239", 2}, {"hsiao-266-256", 1}};
    for (const auto& c : cases) {
        const LinearCode code = linearcode::MakePreset(c.preset);
        const TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
        const int n = code.length();
        const CodeSurvey survey = SurveyCode(code, reference, reference);
        ASSERT_EQ(survey.caseDimension, 0) << c.preset;
        EXPECT_GT(Binomial(n, n / 2), Count(1) << 250) << c.preset;
        for (int w = 0; w <= n; ++w) {
            const CodeSurveyRow& row = survey.byWeight[w];
            EXPECT_EQ(row.patterns, Binomial(n, w)) << c.preset << ", weight " << w;
            EXPECT_EQ(row.reference.cases(), Binomial(n, w)) << c.preset << ", weight " << w;
            EXPECT_EQ(row.underTest, row.reference) << c.preset << ", weight " << w;
            if (w <= c.corrects) {
                EXPECT_EQ(row.reference.corrected, Binomial(n, w)) << c.preset << ", " << w;
                EXPECT_EQ(row.reference.dataBitErrors, Count()) << c.preset << ", " << w;
            }
        }
        EXPECT_EQ(survey.byBurst[n].patterns, Count(1) << (n - 2)) << c.preset;
        EXPECT_EQ(survey.byBurst[n].reference.cases(), Count(1) << (n - 2)) << c.preset;
        if (c.corrects == 1) {
            // A SEC-DED code flags every double: C(256, 2) * 2 + 256 * 10 wrong data bits.
            EXPECT_EQ(survey.byWeight[2].reference.flagged, Binomial(n, 2));
            EXPECT_EQ(survey.byWeight[2].reference.flaggedDataBitErrors,
                      Count(256 * 255 + 256 * 10));
        }

        if (code.checkCount() > 10) continue;
        EXPECT_EQ(detail::SurveyCodeByTransform(code, reference, reference, 2), survey) << c.preset;
        const Word fixed = Word::FirstBits(n) & ~Word::FirstBits(16);
        std::mt19937_64 random(266);
        Word base;
        for (int i = 16; i < n; ++i) {
            if (random() % 8 == 0) base.set(i);
        }
        const CodeBlockRange range{16, base & fixed};
        const CodeSurvey ranged = SurveyCodeWeightsOnRange(code, reference, reference, range);
        const std::vector<CodeSurveyRow> brute =
            WeightRowsOfRangeByBruteForce(code, reference, reference, range);
        ASSERT_EQ(ranged.byWeight.size(), brute.size()) << c.preset;
        for (std::size_t w = 0; w < brute.size(); ++w)
            EXPECT_EQ(ranged.byWeight[w], brute[w]) << c.preset << ", range, weight " << w;
    }
}

TEST(SurveyCode, RefusesTablesAboveTheLimitWithTheirSize) {
    // n = 128 and r = 20, counted by the transform: 6 bytes a syndrome, a bit a syndrome for each
    // of the 108 data bits and one worker's 4 bytes a syndrome, about 24.8 MB (the walk's two
    // tables of 129 * 2^20 counts would take 6.5 GB).
    const LinearCode code = linearcode::MakeHsiaoCode(20, 108);
    const TableDecoder decoder = linearcode::BuildBoundedDistanceDecoder(code, 1);
    const std::uint64_t bytes = CodeSurveyBytes(code, decoder, decoder);
    EXPECT_GT(bytes, 24'000'000u);
    EXPECT_LT(bytes, 26'000'000u);
    try {
        SurveyCode(code, decoder, decoder, bytes - 1);
        ADD_FAILURE() << "no refusal";
    } catch (const MemoryLimitError& error) {
        EXPECT_EQ(error.bytesNeeded(), bytes);
        EXPECT_EQ(error.limit(), bytes - 1);
        EXPECT_NE(std::string(error.what()).find(std::to_string(bytes)), std::string::npos);
    }
    // The walk's figure where it is chosen: r = 8, two tables of 73 * 2^8 two-word cells.
    const LinearCode hsiao = linearcode::MakePreset("hsiao-72-64");
    const TableDecoder hsiaoDecoder = linearcode::BuildBoundedDistanceDecoder(hsiao);
    EXPECT_EQ(CodeSurveyBytes(hsiao, hsiaoDecoder, hsiaoDecoder), 607232u);
    const LinearCode seven = linearcode::MakePreset("hamming-7-4");
    EXPECT_THROW(SurveyCode(seven, linearcode::BuildBoundedDistanceDecoder(seven), decoder),
                 std::invalid_argument);
}

}  // namespace
}  // namespace analysis
