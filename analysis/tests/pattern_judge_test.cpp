// The forced account of any code, case by case on the (32,21) code, and on a code whose field
// reads every position. Its verdicts are held against every code block in error_patterns_test.
#include "analysis/pattern_judge.h"

#include <gtest/gtest.h>

#include <random>

#include "analysis/bench_table_decoders.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/gf2.h"
#include "linearcode/parity_check_matrix.h"
#include "test_matrices.h"

namespace analysis {
namespace {

linearcode::Word At(std::initializer_list<int> positions) {
    CodeWord pattern = 0;
    for (const int p : positions) pattern |= BitOfPosition(p);
    return linearcode::Word::FromUint32(pattern);
}

// Forced on the (32,21) code: position 32 alone left uncorrected, the rest of what the reference
// corrects corrected and counted, on every class; each case breaks one part of the rule. The
// decoder under test is the reference but for the pattern's syndrome, on the code's matrix (one
// class) or on a random matrix's (every syndrome one class of one coset, the judge's grouped
// path), where `alike` says whether every class holds that entry.
TEST(PatternJudge, ForcesOnlyPosition32LeftTheRestCorrectedAndCounted) {
    const DecoderPair pair = MakeDecoderPair(testmatrices::ReferenceMatrix());
    const linearcode::LinearCode code = BenchCodeOf(pair.reference);
    const linearcode::TableDecoder reference = TableDecoderOf(pair.reference);
    std::mt19937 random(3);
    const linearcode::TableDecoder randomTable =
        TableDecoderOf(MakeDecoderPair(testmatrices::RandomMatrix(random)).underTest);
    const struct {
        const char* name;
        linearcode::Word pattern;
        linearcode::TableEntry underTest;
        bool forced;
    } cases[] = {
        {"single at 32, flagged", At({32}), {{}, linearcode::kFlagged}, true},
        {"32 and 5, 5 corrected", At({32, 5}), {At({5}), 1}, true},
        {"32 and 5, counted as two", At({32, 5}), {At({5}), 2}, false},
        {"32 and 5, 5 left too", At({32, 5}), {{}, linearcode::kFlagged}, false},
        {"32 and 5, 7 toggled as well", At({32, 5}), {At({5, 7}), 2}, false},
        {"a triple the reference flags", At({32, 5, 9}), {At({5, 9}), 2}, false},
        {"single at 5, flagged", At({5}), {{}, linearcode::kFlagged}, false},
    };
    for (const auto& c : cases) {
        const std::uint32_t at = reference.syndromeOf(c.pattern);
        const linearcode::TableDecoder onCode = linearcode::TableDecoder::FromFunction(
            reference.matrix(),
            [&](std::uint32_t s) { return s == at ? c.underTest : reference.entry(s); });
        const PatternJudge one(code, reference, onCode, linearcode::kBenchFieldBits);
        EXPECT_EQ(one.classes(), 1u);
        EXPECT_EQ(one.Forced(c.pattern), c.forced) << c.name;
        for (const bool alike : {true, false}) {
            const std::uint32_t atRandom = randomTable.syndromeOf(c.pattern);
            const linearcode::TableDecoder onRandom =
                linearcode::TableDecoder::FromFunction(randomTable.matrix(), [&](std::uint32_t s) {
                    // The other entry sorts after every case's, as the coset's runs are kept.
                    return alike || s == atRandom ? c.underTest
                                                  : linearcode::TableEntry{At({31, 30}), 2};
                });
            const PatternJudge grouped(code, reference, onRandom, linearcode::kBenchFieldBits);
            EXPECT_EQ(grouped.classes(), 2048u);
            EXPECT_EQ(grouped.Forced(c.pattern), c.forced && alike) << c.name << ", " << alike;
            EXPECT_EQ(grouped.Judge(c.pattern).same, alike) << c.name;
        }
    }
}

TEST(PatternJudge, ForcesNothingWhereTheFieldReadsEveryPosition) {
    const linearcode::LinearCode code = linearcode::MakePreset("golay-24-12");
    const linearcode::TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
    const linearcode::DecoderRom rom = linearcode::BuildDecoderRom(code);
    const linearcode::TableDecoder underTest = linearcode::DecoderOfRom(code.matrix(), rom);
    const PatternJudge judge(code, reference, underTest, rom.fieldBits);
    EXPECT_FALSE(judge.anyUnreadable());
    EXPECT_EQ(CountForced(code, judge, 3), ForcedCount{});
    // Read through four bits, position 16 reads as 0 and 17 to 24 as 1 to 8: the single error at
    // 16 and its pairs with 1 to 15 are forced, each on all 2^12 code blocks; its pairs with 17 to
    // 24 toggle a wrong bit.
    const linearcode::DecoderRom narrow = linearcode::BuildDecoderRom(code.matrix(), 2, 4);
    const linearcode::TableDecoder narrowed = linearcode::DecoderOfRom(code.matrix(), narrow);
    const linearcode::TableDecoder twoErrors = linearcode::BuildBoundedDistanceDecoder(code, 2);
    const PatternJudge four(code, twoErrors, narrowed, 4);
    EXPECT_EQ(CountForced(code, four, 2), (ForcedCount{Count(16) << 12, 16}));
}

// A matrix far from the code's: every syndrome is one class of one coset, and the judge reads a
// pattern's classes from that coset's entries; held against reading every class of the pattern,
// for patterns of one to six errors (beyond four the coset's entries are scanned).
TEST(PatternJudge, JudgesEveryClassOfAGroupedCoset) {
    const linearcode::LinearCode code = linearcode::MakePreset("golay-24-12");
    const linearcode::TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
    std::mt19937 random(5);
    std::vector<std::uint32_t> columns(24);
    for (std::uint32_t& column : columns) column = random() & 0xFFFu;
    const linearcode::ParityCheckMatrix far(12, columns);
    const linearcode::TableDecoder underTest =
        linearcode::TableDecoder::FromFunction(far, [&](std::uint32_t) {
            linearcode::Word toggle;
            for (int i = 0; i < 6; ++i) {
                if (random() % 4 == 0) toggle.set(i);
            }
            return linearcode::TableEntry{toggle, static_cast<std::uint8_t>(random() % 4)};
        });
    const PatternJudge judge(code, reference, underTest, 3);
    linearcode::NarrowSpan span;
    for (const linearcode::Word& block : code.generator()) span.Add(underTest.syndromeOf(block));
    const std::vector<std::uint32_t> offsets = span.Elements();
    ASSERT_GT(offsets.size(), 16u);
    int judged = 0;
    for (int weight = 1; weight <= 6; ++weight) {
        ForEachPattern(24, weight, [&](const linearcode::Word& pattern) {
            if (++judged % 199 != 0 && weight > 2) return;
            const linearcode::TableEntry ref = reference.entry(reference.syndromeOf(pattern));
            const std::uint32_t s = underTest.syndromeOf(pattern);
            std::array<std::uint64_t, kAgreementCount> classes{};
            bool same = true;
            for (const std::uint32_t x : offsets) {
                const linearcode::TableEntry test = underTest.entry(s ^ x);
                same &= test == underTest.entry(s);
                ++classes[test == ref ? 0 : (test.toggle & ~pattern).any() ? 2 : 1];
            }
            const PatternJudge::Verdict verdict = judge.Judge(pattern);
            EXPECT_EQ(verdict.classes, classes) << weight << ", " << judged;
            EXPECT_EQ(verdict.same, same) << weight << ", " << judged;
        });
    }
}

}  // namespace
}  // namespace analysis
