// Encoder of the (32,21) code: the binary BCH code of length 31 with 21 data bits and generator
// g(x) = x^10 + x^9 + x^8 + x^6 + x^5 + x^3 + 1 (0x769), extended by an even-parity bit.
//
// Data bit d0 (CodeBits entry 0, the leftmost character) is the coefficient of x^20 of d(x).
// The 31-bit block is d(x)*x^10 + (d(x)*x^10 mod g(x)), its x^30 coefficient at entry 0 and
// x^0 at entry 30; entry 31 makes the number of ones even.
#pragma once

#include <string>
#include <string_view>

#include "blockcode/bit_strings.h"

namespace blockcode {

// In place: entries 0..20 kept, 21..30 receive the remainder (x^9 first), 31 the parity.
void EncodeBCH(CodeBits& bits);

// Toggles one entry drawn uniformly from 0..30 by a generator re-seeded from the milliseconds
// since midnight on every call; entry 31, the parity bit at position 1, is never hit.
void InjectError(CodeBits& bits);

struct EncodeTexts {
    std::string codeText;      // the encoded block
    std::string receivedText;  // the same block, with one error when injection was asked for
};

// The encode button: encodes the first 21 characters of the input, optionally injects an error.
EncodeTexts EncodeAction(std::string_view inputText, bool injectFlag);

}  // namespace blockcode
