// The project's one hexadecimal formatter: the listing's "020h", Intel HEX, Verilog, the reports
// and the code names ("poly:0x769,31,+parity") all write their digits with it.
#pragma once

#include <cstdint>
#include <string>

#include "linearcode/word.h"

namespace linearcode {

enum class LetterCase { kUpper, kLower };

// The low `digits` hexadecimal digits of the value, most significant first, zero-padded.
std::string HexDigits(std::uint64_t value, int digits, LetterCase letters = LetterCase::kUpper);

// The same digits written at `out`, for the writers that build their lines in place; returns the
// end of what it wrote. Inline, so that the stream writers' fixed widths unroll.
inline char* WriteHexDigits(char* out, std::uint64_t value, int digits,
                            LetterCase letters = LetterCase::kUpper) {
    const char* alphabet = letters == LetterCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int i = digits - 1; i >= 0; --i, value >>= 4) out[i] = alphabet[value & 0xF];
    return out + digits;
}

// The low `digits` digits of a word, bit i of the word bit i of the value (digits <= the word's
// bits / 4).
std::string HexDigitsOfWord(const Word& value, int digits, LetterCase letters = LetterCase::kUpper);

// The value in as few digits as it needs, at least one.
std::string ShortestHex(std::uint64_t value, LetterCase letters = LetterCase::kUpper);

}  // namespace linearcode
