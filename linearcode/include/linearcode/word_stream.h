// Word streams: the blocks and data words of a code as lines of hexadecimal digits or as
// little-endian binary records, in either of two bit orders.
//
//   const LineReading line = ReadHexLine(text, code.length());
//   if (line.problem == LineProblem::kNone) {
//       const Word block = Reorder(line.value, code.length(), BitOrder::kMsbFirst);
//       AppendHex(out, Reorder(block, code.length(), BitOrder::kMsbFirst), code.length());
//   }
//
// A value as written has bit 0 as its least significant bit; a word of the core has index i at
// bit i (position n - i). In msb-first order, the default, the value's most significant bit is
// index 0, the leftmost character of the block's binary text: the hexadecimal twin of the
// window's binary text, as pager receivers print their words. In lsb-first order every word is
// bit-reversed: bit i of the value is index i. A data word of k bits follows the same rule with
// data bit j in the place of index j, so that in msb-first order the data word's most significant
// bit is data bit 0, which the bench's code puts at position 32. Reorder is its own inverse.
//
// A binary record is ceil(n/8) bytes, little-endian, of the block's n-bit value. A data word in a
// record sits where it sits in a block in that order: in the k high bits of the n-bit value in
// msb-first order (the bench's 32-bit words hold their data in bits 31..11), in the k low bits in
// lsb-first order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "linearcode/word.h"

namespace linearcode {

enum class BitOrder : std::uint8_t { kMsbFirst, kLsbFirst };

std::string_view BitOrderName(BitOrder order);  // "msb-first", "lsb-first"

// Bit i of the value moved to bit width - 1 - i, for i < width; the bits from width on cleared.
Word ReverseLowBits(const Word& value, int width);
// The same for a width of up to 128 bits, in 16 bytes.
Word128 ReverseLowBits(const Word128& value, int width);

// The word of a value written in the stream in `order`, and the value of a word: the value
// itself in lsb-first order, its low `width` bits reversed in msb-first order.
inline Word Reorder(const Word& value, int width, BitOrder order) {
    return order == BitOrder::kLsbFirst ? value & Word::FirstBits(width)
                                        : ReverseLowBits(value, width);
}
inline Word128 Reorder(const Word128& value, int width, BitOrder order) {
    return order == BitOrder::kLsbFirst ? value & Word128::FirstBits(width)
                                        : ReverseLowBits(value, width);
}

// The value moved down by `count` bits (0..1023).
Word ShiftDown(const Word& value, int count);
// The value moved up by `count` bits (0..1023), the bits pushed out of bit 1023 lost.
Word ShiftUp(const Word& value, int count);

// The hexadecimal digits a value of `width` bits is written with: ceil(width / 4).
constexpr int HexDigitsOfWidth(int width) { return (width + 3) / 4; }
// The bytes of a binary record of `width` bits: ceil(width / 8).
constexpr int RecordBytesOfWidth(int width) { return (width + 7) / 8; }

enum class LineProblem : std::uint8_t {
    kNone,
    kSkipped,         // blank, or a comment: "#" as its first character that is not a blank
    kNotHexadecimal,  // a character that is no hexadecimal digit, or no digit at all
    kTooLong,         // more digits than a value of the width is written with
    kTooWide,         // the digits fit, the value does not: a bit set from `width` on
};

template <class W>
struct BasicLineReading {
    LineProblem problem = LineProblem::kNone;
    W value;         // when problem is kNone
    int digits = 0;  // the hexadecimal digits read, for the messages of kTooLong
};
using LineReading = BasicLineReading<Word>;
// The reading of a line of a width of up to 128 bits, its value in 16 bytes.
using NarrowLineReading = BasicLineReading<Word128>;

// One line of a text stream: blanks (space, tab, a CR of a CR LF line end) around the word are
// passed over, "0x" or "0X" may lead the digits, either case of letter is taken. The value must
// fit in `width` bits (1..1024) and be written with at most HexDigitsOfWidth(width) digits.
LineReading ReadHexLine(std::string_view line, int width);
// The same for a width of 1..128.
NarrowLineReading ReadNarrowHexLine(std::string_view line, int width);

// Why a line was refused, in words that follow "line N " in a message ("is not hexadecimal");
// `what` names the word ("block", "data word").
std::string DescribeLineProblem(const LineReading& reading, int width, std::string_view what);
std::string DescribeLineProblem(const NarrowLineReading& reading, int width, std::string_view what);

// Appends HexDigitsOfWidth(width) upper-case digits of the value's low `width` bits.
void AppendHex(std::string& out, const Word& value, int width);
// The same written at `out`; returns the end of the digits.
char* WriteHex(char* out, const Word& value, int width);
// The same for a width of up to 128 bits.
char* WriteHex(char* out, const Word128& value, int width);

// The value of a little-endian record of up to 128 bytes.
Word ValueOfRecord(std::span<const std::uint8_t> record);
// Appends the value's low `bytes` bytes, least significant first.
void AppendRecord(std::string& out, const Word& value, int bytes);

}  // namespace linearcode
