// The frames of a batch worth counting, marked by vector compares and listed: most frames come
// out right, and the count visits only the listed ones, with no branch on each.
//
// Frame f is listed when its delivered word differs from the sent one under `mask`, or when the
// decoder flagged it (reports[f] == Report::kUncorrectable; reports null for uncoded frames,
// never flagged), the numbers in order into list, which takes n + 16 entries (those beyond the
// count may be written); the count is returned. The vector paths compare 16 or 8 frames at a
// time (AVX-512 compressing the numbers of 16 at a time), the baseline one; the frames they
// list are the same.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/syndrome_decoders.h"
#include "linearcode/instruction_sets.h"

namespace analysis {

std::size_t MarkFrames(const CodeWord* sent, const CodeWord* delivered, const std::uint8_t* reports,
                       std::size_t n, CodeWord mask, std::uint32_t* list);

// The same on the path of `set` (which the processor must run), for the tests.
std::size_t MarkFramesOn(linearcode::InstructionSet set, const CodeWord* sent,
                         const CodeWord* delivered, const std::uint8_t* reports, std::size_t n,
                         CodeWord mask, std::uint32_t* list);

}  // namespace analysis
