// The frames of a batch worth counting, marked by vector compares: most frames come out right,
// and the count visits only the marked ones.
//
// Bit f of marks[f / 64] is set for frame f when its delivered word differs from the sent one
// under `mask`, or when the decoder flagged it (reports[f] == Report::kUncorrectable; reports
// null for uncoded frames, never flagged); marks[0, (n + 63) / 64) must be zero on entry. The
// vector paths compare 16 or 8 frames at a time, the baseline one; the frames they mark are the
// same.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/syndrome_decoders.h"
#include "linearcode/instruction_sets.h"

namespace analysis {

void MarkFrames(const CodeWord* sent, const CodeWord* delivered, const std::uint8_t* reports,
                std::size_t n, CodeWord mask, std::uint64_t* marks);

// The same on the path of `set` (which the processor must run), for the tests.
void MarkFramesOn(linearcode::InstructionSet set, const CodeWord* sent, const CodeWord* delivered,
                  const std::uint8_t* reports, std::size_t n, CodeWord mask, std::uint64_t* marks);

}  // namespace analysis
