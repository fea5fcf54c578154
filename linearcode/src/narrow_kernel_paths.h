// The vector kernels of the narrow tables, each in its own source compiled for its instruction
// set. Each decodes a leading part of the blocks from `received` into `corrected` (which is
// either `received` itself or apart from it) and returns how many it decoded; the caller
// decodes the rest with the scalar kernel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "linearcode/narrow_batch_kernels.h"

namespace linearcode::detail {

// Whether this build holds the kernel's code (the processor may still lack it).
bool HasNarrowAvx2Code();
bool HasNarrowAvx512Code();

std::size_t DecodeNarrowAvx2(const NarrowBatchTables& tables, const std::uint32_t* received,
                             std::uint32_t* corrected, std::uint8_t* reports, std::size_t count);
std::size_t DecodeNarrowAvx512(const NarrowBatchTables& tables, const std::uint32_t* received,
                               std::uint32_t* corrected, std::uint8_t* reports, std::size_t count);

}  // namespace linearcode::detail
