// The project's one hexadecimal formatter: the listing's "020h", Intel HEX, Verilog, the reports
// and the code names ("poly:0x769,31,+parity") all write their digits with it.
#pragma once

#include <cstdint>
#include <string>

namespace linearcode {

enum class LetterCase { kUpper, kLower };

// The low `digits` hexadecimal digits of the value, most significant first, zero-padded.
std::string HexDigits(std::uint64_t value, int digits, LetterCase letters = LetterCase::kUpper);

// The value in as few digits as it needs, at least one.
std::string ShortestHex(std::uint64_t value, LetterCase letters = LetterCase::kUpper);

}  // namespace linearcode
