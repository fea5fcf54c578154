// The C function's sweep on the fixture decoders, over slices of the blocks small enough for a
// test, held against the reference decoder run block by block.
#include "cdecoder/c_decoder_sweep.h"

#include <gtest/gtest.h>

#include "blockcode/reference_decoder.h"
#include "files/io_error.h"
#include "linearcode/code_presets.h"
#include "linearcode/table_decoder.h"
#include "linearcode/word_stream.h"

namespace cdecoder {
namespace {

using analysis::BlockRange;
using analysis::CodeWord;

// The blocks whose top 12 bits are 0: 2^20 blocks, 16 units.
constexpr BlockRange kSlice{12, 0};

// The CodeWord of a block as the function is given it (position p in bit p - 1): the fixtures'
// blocks are written so.
CodeWord CodeWordOfGiven(std::uint32_t given) {
    return linearcode::ReverseLowBits(linearcode::Word::FromUint32(given), 32).toUint32();
}

// Leaves the other options at their defaults, so a test that needs a call limit or a table sets it
// on the returned copy.
SweepOptions Options(unsigned threads) {
    SweepOptions options;
    options.threads = threads;
    return options;
}

SweepResult SweepWhole(const char* library, const BlockRange& range, unsigned threads) {
    const SweepOutcome outcome =
        SweepCDecoder({library, "bch_fixture_decode"}, range, 0, UnitsOf(range), Options(threads));
    // The streamed text is evaluated only when the expectation fails, which is when there is a
    // failure to dereference. The expectation does not end the function; value() then throws if
    // there is no result, and that ends the test.
    EXPECT_FALSE(outcome.failure) << outcome.failure->what;
    return outcome.result.value();
}

// The reference's results over the range, block by block.
std::array<std::uint64_t, analysis::kReportCount> ReferenceRows(const BlockRange& range) {
    // Value-initialised, so a report the range never produces stays at a count of 0.
    std::array<std::uint64_t, analysis::kReportCount> rows{};
    // Moves the prefix to the top fixedBits bits and leaves the rest 0. With 32 positions, {14,
    // 0x2A7} gives 0x2A7 << 18 = 0x0A9C0000, the first of 2^18 blocks.
    const CodeWord first = range.prefix << (analysis::kPositions - range.fixedBits);
    for (std::uint64_t i = 0; i < range.size(); ++i) {
        // A fresh copy for each step, because ReferenceDecode corrects its argument in place; its
        // return value then serves directly as the row index.
        CodeWord block = first + static_cast<CodeWord>(i);
        ++rows[blockcode::ReferenceDecode(block)];
    }
    return rows;
}

TEST(CDecoderSweep, ACorrectDecoderAgreesOnEveryBlockOfTheSliceOnAnyNumberOfThreads) {
    // The second range has a nonzero prefix, so a sweep that ignored the prefix and started at
    // block 0 would not pass unnoticed by design of the ranges.
    for (const BlockRange range : {kSlice, BlockRange{14, 0x2A7}}) {
        const auto rows = ReferenceRows(range);
        for (const unsigned threads : {1u, 4u}) {
            const SweepResult result = SweepWhole(BCH_FIXTURE_DECODER, range, threads);
            for (int r = 0; r < analysis::kReportCount; ++r) {
                // Compared row by row, so that a block counted under the wrong report fails even
                // where the totals match.
                EXPECT_EQ(result.table.byReference[r].agree, rows[r]) << r;
                EXPECT_EQ(result.table.byReference[r].disagree, 0u) << r;
            }
            EXPECT_TRUE(result.first.empty());
        }
    }
}

TEST(CDecoderSweep, AWrongEntryDisagreesOnExactlyTheBlocksOfItsPatternFirstBlocksListed) {
    // The wrong fixture's single error at position 5 (bit 27) toggles position 6 (bit 26).
    std::vector<CodeWord> touched;
    // Runs upwards from 0, which is where kSlice starts, so touched is in ascending order; the
    // comparison with the listed disagreements below relies on that order.
    for (CodeWord block = 0; block < (CodeWord{1} << 20); ++block) {
        CodeWord corrected = block;
        // Result 1 leaves out the double errors that include position 5, and the difference of
        // exactly bit 27 leaves out single errors elsewhere.
        if (blockcode::ReferenceDecode(corrected) == 1 && (corrected ^ block) == CodeWord{1} << 27)
            touched.push_back(block);
    }
    // Without this, a slice holding no such block would expect 0 disagreements and prove nothing
    // about the wrong entry.
    ASSERT_FALSE(touched.empty());
    const SweepResult result = SweepWhole(BCH_FIXTURE_WRONG_DECODER, kSlice, 4);
    // The row for result 1 and the total must both equal the expected number, which leaves no
    // disagreement for any other row.
    EXPECT_EQ(result.table.byReference[1].disagree, touched.size());
    EXPECT_EQ(result.table.total().disagree, touched.size());
    // At most 10 disagreements are listed however many are counted, and they must be the lowest
    // blocks, even with 4 threads.
    ASSERT_EQ(result.first.size(), std::min<std::size_t>(10, touched.size()));
    for (std::size_t i = 0; i < result.first.size(); ++i) {
        const Disagreement& d = result.first[i];
        EXPECT_EQ(d.block, touched[i]);
        EXPECT_EQ(d.referenceResult, 1);
        // The shift binds tighter than the exclusive or, so this is the block with only bit 26
        // toggled; bit 27, the real error, stays as it was.
        EXPECT_EQ(d.underTestBlock, d.block ^ CodeWord{1} << 26);
        EXPECT_EQ(d.underTestResult, 1);
    }
    for (int p = 1; p <= analysis::kPositions; ++p) {
        for (int q = 1; q <= analysis::kPositions; ++q) {
            // The diagonal p == q stands for the single error at p, other cells for the pair p and
            // q. Pairs that include position 5 have other syndromes, so grid[4][4] is the only
            // cell that differs.
            const bool wrong = p == 5 && q == 5;
            EXPECT_EQ(result.grid[p - 1][q - 1],
                      wrong ? analysis::Agreement::kWrongBitToggled : analysis::Agreement::kAgree)
                << p << " " << q;
        }
    }
}

TEST(CDecoderSweep, ShardsOfUnitsAddUpToTheWholeSweep) {
    const SweepResult whole = SweepWhole(BCH_FIXTURE_WRONG_DECODER, kSlice, 2);
    analysis::AgreementTable sum;
    // The ends are exclusive: 5, 1 and 10 units make up the slice's 16 with no gap or overlap, and
    // one shard is a single unit. The first pair gives the braced ones after it their type.
    for (const auto& [first, end] : {std::pair{0u, 5u}, {5u, 6u}, {6u, 16u}}) {
        const SweepOutcome part = SweepCDecoder({BCH_FIXTURE_WRONG_DECODER, "bch_fixture_decode"},
                                                kSlice, first, end, Options(2));
        ASSERT_TRUE(part.result);
        for (int r = 0; r < analysis::kReportCount; ++r) {
            sum.byReference[r].agree += part.result->table.byReference[r].agree;
            sum.byReference[r].disagree += part.result->table.byReference[r].disagree;
        }
    }
    // Equality of whole tables also covers the disagreements, which the wrong fixture makes
    // nonzero.
    EXPECT_EQ(sum, whole.table);
}

TEST(CDecoderSweep, ACrashOrAHangIsReportedWithItsBlockAndNoCounts) {
    struct Case {
        const char* library;
        SweepFailure::Kind kind;
        CodeWord block;
    };
    for (const Case& c : {Case{BCH_FIXTURE_CRASHING_DECODER, SweepFailure::Kind::kCrash,
                               CodeWordOfGiven(BCH_FIXTURE_CRASH_BLOCK)},
                          Case{BCH_FIXTURE_HANGING_DECODER, SweepFailure::Kind::kHang,
                               CodeWordOfGiven(BCH_FIXTURE_HANG_BLOCK)}}) {
        SweepOptions options = Options(4);
        options.callLimit = std::chrono::milliseconds(1000);
        const SweepOutcome outcome =
            SweepCDecoder({c.library, "bch_fixture_decode"}, kSlice, 0, UnitsOf(kSlice), options);
        EXPECT_FALSE(outcome.result) << c.library;
        ASSERT_TRUE(outcome.failure) << c.library;
        EXPECT_EQ(outcome.failure->kind, c.kind) << c.library;
        EXPECT_EQ(outcome.failure->block, linearcode::Word::FromUint32(c.block))
            << c.library << ": " << outcome.failure->what;
    }
}

// Against a table instead of the reference: a function of its syndrome meets the table of its
// own answers on every block; one that answers a block apart from its syndrome is stopped at it,
// the same block on any number of threads.
TEST(CDecoderSweep, AgainstATableFindsTheFirstBlockAFunctionAnswersApartFromItsSyndrome) {
    const analysis::SyndromeDecoder table = analysis::MakeReferenceDecoder();
    for (const unsigned threads : {1u, 4u}) {
        SweepOptions options = Options(threads);
        options.against = &table;
        const SweepOutcome same = SweepCDecoder({BCH_FIXTURE_DECODER, "bch_fixture_decode"}, kSlice,
                                                0, UnitsOf(kSlice), options);
        ASSERT_TRUE(same.result) << same.failure->what;
        EXPECT_TRUE(same.result->first.empty());
        EXPECT_EQ(same.result->table, SweepWhole(BCH_FIXTURE_DECODER, kSlice, threads).table);

        const SweepOutcome odd = SweepCDecoder({BCH_FIXTURE_ODD_DECODER, "bch_fixture_decode"},
                                               kSlice, 0, UnitsOf(kSlice), options);
        ASSERT_TRUE(odd.result) << odd.failure->what;
        ASSERT_EQ(odd.result->first.size(), 1u);
        const Disagreement& d = odd.result->first.front();
        EXPECT_EQ(d.block, CodeWordOfGiven(BCH_FIXTURE_ODD_BLOCK));
        EXPECT_EQ(d.underTestBlock, d.block);
        EXPECT_EQ(d.underTestResult, 0);
        EXPECT_EQ(d.referenceBlock, analysis::Decode(table, d.block).block);
    }
}

ChildOptions OneSecondCalls() {
    ChildOptions child;
    child.callLimit = std::chrono::milliseconds(1000);
    return child;
}

TEST(CDecoderResponses, AreTheFunctionsAnswersInTheBlocksOrderOrTheBlockItCrashedOn) {
    using linearcode::Word;
    // A code block, a single error at position 5 (bit 27) and a triple error, which is flagged.
    const std::vector<Word> blocks = {Word(), Word::FromUint32(1u << 27), Word::FromUint32(0x7u)};
    const ResponsesOutcome good =
        ReadResponses({BCH_FIXTURE_DECODER, "bch_fixture_decode"}, blocks, 32, OneSecondCalls());
    ASSERT_TRUE(good.responses) << good.failure->what;
    ASSERT_EQ(good.responses->size(), 3u);
    EXPECT_EQ((*good.responses)[0].result, 0);
    EXPECT_EQ((*good.responses)[1].corrected, Word());
    EXPECT_EQ((*good.responses)[1].result, 1);
    EXPECT_EQ((*good.responses)[2].corrected, blocks[2]);
    EXPECT_EQ((*good.responses)[2].result, -1);
    const ResponsesOutcome wrong = ReadResponses({BCH_FIXTURE_WRONG_DECODER, "bch_fixture_decode"},
                                                 blocks, 32, OneSecondCalls());
    ASSERT_TRUE(wrong.responses);
    EXPECT_EQ((*wrong.responses)[1].corrected, Word::FromUint32(1u << 27 | 1u << 26));

    const Word crash = Word::FromUint32(CodeWordOfGiven(BCH_FIXTURE_CRASH_BLOCK));
    const ResponsesOutcome crashed =
        ReadResponses({BCH_FIXTURE_CRASHING_DECODER, "bch_fixture_decode"}, {Word(), crash, Word()},
                      32, OneSecondCalls());
    EXPECT_FALSE(crashed.responses);
    ASSERT_TRUE(crashed.failure);
    EXPECT_EQ(crashed.failure->block, crash);
}

// The bench's code as the core's preset: the fixture is a decoder of it, the table decoder its
// reference.
TEST(CDecoderSample, FindsTheWrongEntryAtTheWeightsItsSyndromeMeetsTheSameOnAnyNumberOfThreads) {
    const linearcode::LinearCode code = linearcode::MakePreset("bch-32-21");
    const linearcode::TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
    SampleOptions options;
    options.blocksPerWeight = 5000;  // two units and a part per weight
    // A fixed seed makes each run draw the same blocks, so the bounds below cannot fail by chance
    // from run to run.
    options.seed = 7;
    for (const auto& [library, wrong] :
         {std::pair{BCH_FIXTURE_DECODER, false}, {BCH_FIXTURE_WRONG_DECODER, true}}) {
        // Starts empty for each library: the pass on 1 thread fills it and the pass on 3 threads
        // is compared with it.
        std::optional<SampleResult> first;
        for (const unsigned threads : {1u, 3u}) {
            options.threads = threads;
            const SampleOutcome outcome =
                SampleCDecoder({library, "bch_fixture_decode"}, code, reference, options);
            ASSERT_TRUE(outcome.result) << outcome.failure->what;
            const SampleResult& result = *outcome.result;
            ASSERT_EQ(result.byWeight.size(), 33u);
            for (int w = 0; w <= 32; ++w) {
                const analysis::Tally& row = result.byWeight[static_cast<std::size_t>(w)];
                // Weights 0 and 32 have one 32-bit pattern each, so their 5000 blocks are repeats
                // and are still counted.
                EXPECT_EQ(row.blocks(), 5000u) << w;
                // The wrong entry is the syndrome of the single error at position 5: one single
                // error in 32 (about 156 of 5000), and blocks of odd weight 5 or more at
                // distance 1 from another code block; never an even weight, whose syndromes have
                // even parity.
                if (wrong && w == 1) {
                    // For 5000 uniform draws at 1 in 32 the standard deviation is about 12, so 80
                    // and 250 lie some six or more deviations from 156.
                    EXPECT_GT(row.disagree, 80u);
                    EXPECT_LT(row.disagree, 250u);
                } else if (!wrong || w % 2 == 0 || w == 3) {
                    // Weight 3 belongs here because a block one bit away from a code block would
                    // need one of weight 2 or 4. Odd weights from 5 up reach neither branch and
                    // are left unchecked for the wrong fixture.
                    EXPECT_EQ(row.disagree, 0u) << library << " weight " << w;
                }
            }
            if (wrong) {
                // Weight 1 alone gives more than 80 disagreements, so the list is full; it starts
                // at weight 1 because weight 0 has none.
                ASSERT_EQ(result.first.size(), 10u);
                const SampleDisagreement& d = result.first.front();
                EXPECT_EQ(d.weight, 1);
                EXPECT_EQ(d.referenceBlock ^ d.block, linearcode::Word::FromUint32(1u << 27));
                EXPECT_EQ(d.underTestBlock ^ d.block, linearcode::Word::FromUint32(1u << 26));
            }
            if (first) {
                EXPECT_EQ(result.byWeight, first->byWeight);
                ASSERT_EQ(result.first.size(), first->first.size());
                for (std::size_t i = 0; i < result.first.size(); ++i)
                    EXPECT_EQ(result.first[i].block, first->first[i].block);
            }
            first = result;
        }
    }
}

// A function of the header's version 1 (no marker, bit i position 32 - i) is refused in position
// order with a message naming --c-order index, and in index order is called as it numbers its
// bits: it agrees on every block, its table read right. A function with the marker is refused in
// index order.
TEST(CDecoderSweep, TheMarkerTellsTheOrderAFunctionIsCalledIn) {
    const CDecoderSource unmarked{BCH_FIXTURE_INDEX_DECODER, "bch_fixture_decode"};
    const CDecoderSource indexOrder{BCH_FIXTURE_INDEX_DECODER, "bch_fixture_decode",
                                    CBlockOrder::kIndex};
    const CDecoderSource markedInIndexOrder{BCH_FIXTURE_DECODER, "bch_fixture_decode",
                                            CBlockOrder::kIndex};
    for (const auto& [source, says] :
         {std::pair{unmarked,
                    std::string("it has no marker bchbench_decoder_version_bch_fixture_decode")},
          {unmarked, "judged with --c-order index"},
          {markedInIndexOrder, "--c-order index is for a function of version 1"}}) {
        try {
            SweepCDecoder(source, kSlice, 0, 1, Options(1));
            ADD_FAILURE() << says;
        } catch (const files::IoError& e) {
            EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
        }
    }

    const SweepOutcome swept = SweepCDecoder(indexOrder, kSlice, 0, UnitsOf(kSlice), Options(2));
    ASSERT_TRUE(swept.result) << swept.failure->what;
    EXPECT_EQ(swept.result->table.total().disagree, 0u);
    EXPECT_EQ(swept.result->table, SweepWhole(BCH_FIXTURE_DECODER, kSlice, 2).table);
    using linearcode::Word;
    const ResponsesOutcome read =
        ReadResponses(indexOrder, {Word::FromUint32(1u << 27)}, 32, OneSecondCalls());
    ASSERT_TRUE(read.responses);
    EXPECT_EQ((*read.responses)[0].corrected, Word());
    EXPECT_EQ((*read.responses)[0].result, 1);
}

// The sweep of every block of a code, on units of the bench's code away from the first, held
// against its table decoder block by block: the same rows and the lowest disagreeing numbers,
// whichever order the function numbers its bits in and on any number of threads.
TEST(CDecoderCodeSweep, CountsAndListsAsTheReferenceBlockByBlockInEitherOrder) {
    using linearcode::Word;
    const linearcode::LinearCode code = linearcode::MakePreset("bch-32-21");
    const linearcode::TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
    const int n = code.length();
    constexpr std::uint64_t kFirst = 40000, kEnd = 40003;  // units of 2^16 numbers
    // The wrong fixture's single error at bit 27 toggles bit 26.
    const auto wrongOf = [](const linearcode::Decoded& d, const Word& block) {
        return d.report == 1 && (d.word ^ block) == Word::Bit(27);
    };
    std::vector<analysis::Tally> rows(static_cast<std::size_t>(n) + 2);
    std::vector<std::uint64_t> wrong;
    for (std::uint64_t number = kFirst << 16; number < kEnd << 16; ++number) {
        const Word block = BlockOfNumber(number, n);
        const linearcode::Decoded d = reference.Decode(block);
        const bool flagged = d.report == linearcode::kFlagged;
        ++rows[flagged ? static_cast<std::size_t>(n) + 1 : d.report].agree;
        if (wrongOf(d, block)) wrong.push_back(number);
    }
    ASSERT_GT(wrong.size(), 10u);

    const CDecoderSource position{BCH_FIXTURE_DECODER, "bch_fixture_decode"};
    const CDecoderSource index{BCH_FIXTURE_INDEX_DECODER, "bch_fixture_decode",
                               CBlockOrder::kIndex};
    const CDecoderSource faulty{BCH_FIXTURE_WRONG_DECODER, "bch_fixture_decode"};
    for (const CDecoderSource& source : {position, index, faulty}) {
        const bool isFaulty = source.library == faulty.library;
        for (const unsigned threads : {1u, 3u}) {
            CodeSweepOptions options;
            options.threads = threads;
            const CodeSweepOutcome outcome =
                SweepCodeCDecoder(source, code, reference, kFirst, kEnd, options);
            ASSERT_TRUE(outcome.result) << outcome.failure->what;
            std::vector<analysis::Tally> expected = rows;
            if (isFaulty) {
                expected[1].agree -= wrong.size();
                expected[1].disagree = wrong.size();
            }
            EXPECT_EQ(outcome.result->byReport, expected) << source.library << " " << threads;
            const std::size_t listed = isFaulty ? 10 : 0;
            ASSERT_EQ(outcome.result->first.size(), listed);
            for (std::size_t i = 0; i < listed; ++i) {
                const SampleDisagreement& d = outcome.result->first[i];
                EXPECT_EQ(NumberOfBlock(d.block, n), wrong[i]);
                EXPECT_EQ(d.referenceBlock, d.block ^ Word::Bit(27));
                EXPECT_EQ(d.referenceResult, 1);
                EXPECT_EQ(d.underTestBlock, d.block ^ Word::Bit(26));
                EXPECT_EQ(d.underTestResult, 1);
            }
        }
    }
}

TEST(CDecoderSweep, ALibraryThatDoesNotLoadOrLacksTheSymbolIsAnErrorNamingIt) {
    for (const CDecoderSource& source :
         {CDecoderSource{"/nonexistent/libnothing.so", "bch_fixture_decode"},
          CDecoderSource{BCH_FIXTURE_DECODER, "no_such_function"}}) {
        try {
            SweepCDecoder(source, kSlice, 0, 1, Options(1));
            // Reached only if the sweep did not throw. An exception of another type passes the
            // handler and fails the test by itself.
            ADD_FAILURE() << source.library << " " << source.symbol;
        } catch (const files::IoError& e) {
            // The library path is looked for in both cases, including the one where only the
            // symbol is missing.
            EXPECT_NE(std::string(e.what()).find(source.library), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace cdecoder
