// The forms of one 32-position code block and every conversion between them.
//
// A block is seen in four forms:
//   - a binary text, 32 characters "0"/"1", as the window shows it;
//   - CodeBits, one byte per character: entry c belongs to character c+1 from the left;
//   - CodeWord, one 32-bit integer: bit k (weight 2^k) is CodeBits entry k, so the leftmost
//     character is the LEAST significant bit of the word;
//   - a hexadecimal text of 8 digits, digit j covering characters 4j-3..4j with the first of
//     the four as the digit's MOST significant bit ("1" + 31 "0" is word 1 but hex "80000000").
//
// Positions, as the window's ruler numbers them, run from 32 at the left edge down to 1 at the
// right: position p is CodeBits index 32 - p.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "blockcode/bit_packing.h"
#include "linearcode/hex_text.h"

namespace blockcode {

inline constexpr int kPositions = 32;  // positions of a block
inline constexpr int kCheckRows = 11;  // check bits: 10 BCH remainder bits and the parity bit
inline constexpr int kDataBits = 21;   // data bits at indices 0..20
inline constexpr int kHexDigits = 8;   // hexadecimal digits of a block

using CodeBits = std::array<std::uint8_t, kPositions>;
using CodeWord = std::uint32_t;

// A text that should hold decimal digits holds something else.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// CodeBits index of a position 1..32, which is also its bit number in the CodeWord.
constexpr int IndexOfPosition(int position) { return kPositions - position; }

// The position (1..32) of a CodeBits index or CodeWord bit number 0..31.
constexpr int PositionOfIndex(int index) { return kPositions - index; }

// The CodeWord bit of a position 1..32.
constexpr CodeWord BitOfPosition(int position) { return CodeWord{1} << IndexOfPosition(position); }

// Entries 0..min(len,32)-1 take the decimal values of the text's characters; the rest are 0.
// Throws ConversionError on a character that is not a decimal digit.
CodeBits BitsFromText(std::string_view text);

// The decimal forms of the 32 entries joined: a 32-character binary text for entries of 0 and 1.
std::string TextFromBits(const CodeBits& bits);

// Bit k of the word is bit 0 of entry k (entries of 0 and 1: the entry itself).
inline CodeWord PackBits(const CodeBits& bits) { return GatherLowBits32(bits.data()); }

CodeBits UnpackBits(CodeWord word);

// Value of up to four binary characters, the first weighing 8; missing characters count as 0.
char HexDigitOfNibble(std::string_view nibble);

// The core's one hexadecimal formatter, for the bench's texts.
using linearcode::HexDigits;
using linearcode::LetterCase;

// "0000".."1111" for a hexadecimal digit of either case; "0000" for any other character.
std::string_view NibbleTextOfHexDigit(char digit);

// Eight upper-case digits of the first 32 characters, a short text read as padded with "0".
std::string HexFromBinaryText(std::string_view binary);

// Four binary characters for every character of the text, however long; the caller keeps
// the first 32.
std::string BinaryFromHexText(std::string_view hex);

}  // namespace blockcode
