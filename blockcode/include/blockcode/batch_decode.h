// The reference decoder over many packed blocks at once, for sweeps over millions of blocks (the
// brute force, the channel simulation): the one batch decoder (linearcode::BatchTableDecoder) of
// the core's bounded-distance decoder of bch-32-21, which is ReferenceDecode on every syndrome,
// with the result code 3 for an uncorrectable block. The bench's code fits the narrow kernels, so
// it decodes on them, on the chosen path (linearcode/batch_paths.h).
#pragma once

#include <cstdint>
#include <span>

#include "blockcode/bit_strings.h"
#include "blockcode/reference_decoder.h"
#include "linearcode/batch_table_decoder.h"

namespace blockcode {

// The reference decoder's batch form, compiled once.
const linearcode::BatchTableDecoder& ReferenceBatchDecoder();

// words[i] is corrected in place and results[i] receives ReferenceDecode's result code (0..3).
// The two spans must be of the same size.
void ReferenceDecodeBatch(std::span<CodeWord> words, std::span<std::uint8_t> results);

// received[i] is corrected into corrected[i], the received blocks kept, for callers that decode
// one batch with several decoders. The three spans must be of the same size, and corrected must
// not overlap received.
void ReferenceDecodeBatch(std::span<const CodeWord> received, std::span<CodeWord> corrected,
                          std::span<std::uint8_t> results);

}  // namespace blockcode
