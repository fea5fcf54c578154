// The vector paths of the batch decoders, each in its own source compiled for its instruction
// set. Each decodes a leading part of the blocks from `received` into `corrected` (which is
// either `received` itself or apart from it) and returns how many it decoded; the caller
// decodes the rest on the scalar path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blockcode/batch_decode.h"

namespace blockcode::detail {

// Whether this build holds the path's code (the processor may still lack it).
bool HasAvx2Code();
bool HasAvx512GfniCode();

std::size_t DecodeAvx2(const SyndromeBatchDecoder& decoder, const CodeWord* received,
                       CodeWord* corrected, std::uint8_t* results, std::size_t count);
std::size_t DecodeAvx512Gfni(const SyndromeBatchDecoder& decoder, const CodeWord* received,
                             CodeWord* corrected, std::uint8_t* results, std::size_t count);

}  // namespace blockcode::detail
