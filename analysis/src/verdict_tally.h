// The brute force's tally: one batch of blocks as both decoders left them, counted by the
// reference decoder's report and by whether the two decoders agree on the block (the same
// corrected block and the same report).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "analysis/syndrome_decoders.h"
#include "blockcode/bit_strings.h"

namespace analysis::detail {

using ClassCounts = std::array<std::array<std::uint64_t, 2>, kReportCount>;  // [report][agree]

struct DecodedBatch {
    const blockcode::CodeWord* reference;
    const blockcode::CodeWord* underTest;
    const std::uint8_t* referenceReports;
    const std::uint8_t* underTestReports;
    std::size_t count;
};

// Adds the batch to counts, on the widest path this processor runs.
void TallyBatch(const DecodedBatch& batch, ClassCounts& counts);

// The portable path alone, for the tests to hold the other against.
void TallyBatchPortable(const DecodedBatch& batch, ClassCounts& counts);

}  // namespace analysis::detail
