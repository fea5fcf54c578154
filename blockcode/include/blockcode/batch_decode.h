// The reference decoder over many packed blocks at once, for sweeps over millions of blocks
// (the brute force, the channel simulation). Every block gets exactly what ReferenceDecode gives
// it; the work is spread over the widest vector unit the processor offers, chosen at run time.
#pragma once

#include <cstdint>
#include <span>

#include "blockcode/bit_strings.h"

namespace blockcode {

// words[i] is corrected in place and results[i] receives ReferenceDecode's result code (0..3).
// The two spans must be of the same size.
void ReferenceDecodeBatch(std::span<CodeWord> words, std::span<std::uint8_t> results);

}  // namespace blockcode
