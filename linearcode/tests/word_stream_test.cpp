#include "linearcode/word_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>

#include "linearcode/code_error.h"
#include "linearcode/random_errors.h"

namespace linearcode {
namespace {

Word RandomWord(std::mt19937_64& random) { return {random(), random()}; }

TEST(WordStreamTest, ReorderMovesBitIToWidthMinusOneMinusIInMsbFirstOrder) {
    std::mt19937_64 random(7);
    for (const int width : {1, 7, 21, 32, 63, 64, 65, 72, 127, 128}) {
        for (int trial = 0; trial < 20; ++trial) {
            const Word value = RandomWord(random);
            const Word reordered = Reorder(value, width, BitOrder::kMsbFirst);
            Word literal;
            for (int i = 0; i < width; ++i) {
                if (value.test(i)) literal.set(width - 1 - i);
            }
            ASSERT_EQ(reordered, literal) << "width " << width;
            ASSERT_EQ(Reorder(reordered, width, BitOrder::kMsbFirst),
                      value & Word::FirstBits(width));
            ASSERT_EQ(Reorder(value, width, BitOrder::kLsbFirst), value & Word::FirstBits(width));
        }
    }
}

TEST(WordStreamTest, ShiftsMoveBitsAcrossTheLanes) {
    const Word value = Word::Bit(3) | Word::Bit(62) | Word::Bit(100);
    EXPECT_EQ(ShiftUp(value, 5), Word::Bit(8) | Word::Bit(67) | Word::Bit(105));
    EXPECT_EQ(ShiftDown(value, 70), Word::Bit(30));
    EXPECT_EQ(ShiftDown(ShiftUp(value, 27), 27), value);
    EXPECT_EQ(ShiftUp(value, 0), value);
}

TEST(WordStreamTest, ReadsALineOrTellsWhyNot) {
    struct Case {
        const char* line;
        int width;
        LineProblem problem;
        std::uint64_t value;
    };
    const Case cases[] = {
        {"7A89C197", 32, LineProblem::kNone, 0x7A89C197},
        {" \t7a89c197\r", 32, LineProblem::kNone, 0x7A89C197},
        {"0x7CD215D8", 32, LineProblem::kNone, 0x7CD215D8},
        {"0XF", 32, LineProblem::kNone, 0xF},
        {"1FFFFF", 21, LineProblem::kNone, 0x1FFFFF},
        {"7F", 7, LineProblem::kNone, 0x7F},
        {"", 32, LineProblem::kSkipped, 0},
        {"  \r", 32, LineProblem::kSkipped, 0},
        {"# bchtool encode", 32, LineProblem::kSkipped, 0},
        {"7A89C19G", 32, LineProblem::kNotHexadecimal, 0},
        {"7A89 C197", 32, LineProblem::kNotHexadecimal, 0},
        {"0x", 32, LineProblem::kNotHexadecimal, 0},
        {"-1", 32, LineProblem::kNotHexadecimal, 0},
        {"123456789", 32, LineProblem::kTooLong, 0},
        {"000000000", 32, LineProblem::kTooLong, 0},  // leading zeros count: no silent change
        {"0000000", 21, LineProblem::kTooLong, 0},
        {"200000", 21, LineProblem::kTooWide, 0},
        {"80", 7, LineProblem::kTooWide, 0},
    };
    for (const Case& c : cases) {
        const LineReading reading = ReadHexLine(c.line, c.width);
        EXPECT_EQ(reading.problem, c.problem) << '"' << c.line << '"';
        if (c.problem == LineProblem::kNone) {
            EXPECT_EQ(reading.value, Word(c.value, 0)) << c.line;
        }
    }
    EXPECT_EQ(DescribeLineProblem(ReadHexLine("200000", 21), 21, "data word"),
              "holds a data word wider than 21 bits");
    EXPECT_EQ(DescribeLineProblem(ReadHexLine("123456789", 32), 32, "block"),
              "has 9 hexadecimal digits, more than the 8 of a block");
}

TEST(WordStreamTest, HexAndRecordsWriteWhatTheyRead) {
    std::mt19937_64 random(3);
    for (const int width : {7, 32, 72, 128}) {
        const Word value = RandomWord(random) & Word::FirstBits(width);
        std::string hex;
        AppendHex(hex, value, width);
        EXPECT_EQ(hex.size(), static_cast<std::size_t>(HexDigitsOfWidth(width)));
        EXPECT_EQ(ReadHexLine(hex, width).value, value) << hex;

        std::string record;
        AppendRecord(record, value, RecordBytesOfWidth(width));
        EXPECT_EQ(
            ValueOfRecord({reinterpret_cast<const std::uint8_t*>(record.data()), record.size()}),
            value);
    }
    std::string hex;
    AppendHex(hex, Word(0x7A89C197, 0), 32);
    EXPECT_EQ(hex, "7A89C197");
    const std::array<std::uint8_t, 4> littleEndian = {0x97, 0xC1, 0x89, 0x7A};
    EXPECT_EQ(ValueOfRecord(littleEndian), Word(0x7A89C197, 0));
}

// Beyond 128 positions a value's bit p - 1 is still position p, lane 0 holding positions 1-64,
// lane 1 65-128 and so on; msb-first reversal, the digits, the records and the shifts cross
// every lane, and the checks of a line's width hold at the top lane too.
TEST(WordStreamTest, WideBlocksKeepBitPMinus1AsPositionP) {
    for (const int width : {129, 137, 255, 266, 1023, 1024}) {
        Word value = Word::Bit(0) | Word::Bit(63) | Word::Bit(64) | Word::Bit(width - 1);
        if (width > 200) value |= Word::Bit(200);
        const Word word = Reorder(value, width, BitOrder::kMsbFirst);
        // Value bit p - 1 is position p, index width - p.
        ForEachBit(value, [&](int bit) { EXPECT_TRUE(word.test(width - 1 - bit)) << width; });
        EXPECT_EQ(word.popcount(), value.popcount()) << width;
        EXPECT_EQ(Reorder(word, width, BitOrder::kMsbFirst), value) << width;

        std::string text;
        AppendHex(text, value, width);
        ASSERT_EQ(text.size(), static_cast<std::size_t>(HexDigitsOfWidth(width)));
        const LineReading reading = ReadHexLine(" 0x" + text + "\r", width);
        EXPECT_EQ(reading.problem, LineProblem::kNone) << width << " " << text;
        EXPECT_EQ(reading.value, value) << width;

        std::string record;
        AppendRecord(record, value, RecordBytesOfWidth(width));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(record.data());
        EXPECT_EQ(ValueOfRecord({bytes, record.size()}), value) << width;

        EXPECT_EQ(ShiftDown(ShiftUp(value, 5), 5), value & Word::FirstBits(1019)) << width;
    }
    // A digit too many, and a value one bit too wide for 137 positions.
    EXPECT_EQ(ReadHexLine(std::string(36, '0'), 137).problem, LineProblem::kTooLong);
    EXPECT_EQ(ReadHexLine("2" + std::string(34, '0'), 137).problem, LineProblem::kTooWide);
    EXPECT_EQ(ReadHexLine("1" + std::string(34, '0'), 137).value, Word::Bit(136));
    EXPECT_EQ(ReadHexLine("1" + std::string(33, 'G'), 137).problem, LineProblem::kNotHexadecimal);
    EXPECT_EQ(ShiftUp(Word::Bit(100), 900), Word::Bit(1000));
    EXPECT_EQ(ShiftDown(Word::Bit(1000), 937), Word::Bit(63));
}

// The 16-byte forms that the streams of n <= 128 use read, reorder and write as the Word forms.
TEST(WordStreamTest, SixteenByteFormsAgreeWithWords) {
    std::mt19937_64 random(11);
    for (int width = 1; width <= 128; ++width) {
        const Word value = RandomWord(random) & Word::FirstBits(width);
        const Word128 narrow(value);
        ASSERT_EQ(Word(Reorder(narrow, width, BitOrder::kMsbFirst)),
                  Reorder(value, width, BitOrder::kMsbFirst))
            << width;
        ASSERT_EQ(Word(Reorder(narrow, width, BitOrder::kLsbFirst)), value) << width;
        std::string wide(static_cast<std::size_t>(HexDigitsOfWidth(width)), ' ');
        std::string text = wide;
        WriteHex(wide.data(), value, width);
        WriteHex(text.data(), narrow, width);
        ASSERT_EQ(text, wide) << width;
        for (const std::string& line : {text, " 0x" + text + "\r", "1" + text, "G" + text,
                                        std::string("  # comment"), std::string()}) {
            const NarrowLineReading read = ReadNarrowHexLine(line, width);
            const LineReading expected = ReadHexLine(line, width);
            ASSERT_EQ(read.problem, expected.problem) << width << " '" << line << "'";
            ASSERT_EQ(read.digits, expected.digits) << width << " '" << line << "'";
            ASSERT_EQ(Word(read.value), expected.value) << width << " '" << line << "'";
            ASSERT_EQ(DescribeLineProblem(read, width, "block"),
                      DescribeLineProblem(expected, width, "block"));
        }
    }
}

TEST(RandomErrorsTest, EverySetOfPositionsIsEquallyLikely) {
    // 5 positions, 2 errors: 10 sets, each drawn about 1/10 of the time. 100,000 draws give each
    // count a standard deviation near 95; 6 of those is a bound no correct draw reaches.
    RandomErrors errors(5, 2, 11);
    std::map<std::uint64_t, int> counts;
    constexpr int kDraws = 100000;
    for (int i = 0; i < kDraws; ++i) {
        const Word pattern = errors.Next();
        ASSERT_EQ(pattern.popcount(), 2);
        ASSERT_EQ((pattern & ~Word::FirstBits(5)).any(), false);
        ++counts[pattern.lane(0)];
    }
    ASSERT_EQ(counts.size(), 10u);
    for (const auto& [pattern, count] : counts) EXPECT_NEAR(count, kDraws / 10, 570) << pattern;
}

TEST(RandomErrorsTest, ASeedGivesOneSequenceAndEveryWeightUpToTheLength) {
    for (const int weight : {0, 1, 3, 127, 128}) {
        RandomErrors a(128, weight, 5), b(128, weight, 5);
        std::set<std::uint64_t> distinct;
        for (int i = 0; i < 50; ++i) {
            const Word pattern = a.Next();
            ASSERT_EQ(pattern, b.Next());
            ASSERT_EQ(pattern.popcount(), weight);
            distinct.insert(pattern.lane(0) ^ pattern.lane(1) * 3);
        }
        if (weight == 3) {
            EXPECT_GT(distinct.size(), 45u);  // the patterns change from block to block
        }
    }
    RandomErrors c(32, 2, 5), d(32, 2, 6);
    EXPECT_NE(c.Next(), d.Next());
    EXPECT_THROW(RandomErrors(32, 33, 1), CodeError);
    EXPECT_THROW(RandomErrors(0, 0, 1), CodeError);
}

}  // namespace
}  // namespace linearcode
