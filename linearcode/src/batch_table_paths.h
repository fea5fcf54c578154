// The vector path of BatchTableDecoder, compiled for its instruction set in a source of its own.
// It decodes a leading part of the blocks (whole steps of 64) from `received` into `corrected`,
// which is `received` itself or apart from it, and returns how many it decoded; the caller
// decodes the rest on the scalar path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "linearcode/batch_table_decoder.h"

namespace linearcode::detail {

// Whether this build holds the path's code (the processor may still lack it).
bool HasTableAvx512Code();

std::size_t DecodeTableAvx512(const BatchTableDecoder& decoder, const Word128* received,
                              Word128* corrected, std::uint8_t* reports, std::size_t count);

}  // namespace linearcode::detail
