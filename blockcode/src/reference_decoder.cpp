// The parity of a word, and the reference decoder's outcomes compiled from the core's table.
#include "blockcode/reference_decoder.h"

#include <bit>

#include "linearcode/code_presets.h"
#include "linearcode/table_decoder.h"

namespace blockcode {

int Parity32(CodeWord x) { return std::popcount(x) & 1; }

namespace detail {

Outcomes CompileOutcomes() {
    const linearcode::TableDecoder decoder =
        linearcode::BuildBoundedDistanceDecoder(linearcode::MakePreset("bch-32-21"));
    Outcomes outcomes{};
    for (std::uint32_t s = 0; s < kSyndromeCount; ++s) {
        const unsigned report = decoder.report(s);
        const unsigned result =
            report == linearcode::kFlagged ? unsigned{kRefUncorrectable} : report;
        unsigned outcome = result << 12;
        // The toggled bits, lowest first, each with its flag.
        int field = 0;
        for (CodeWord toggle = decoder.toggle(s).toUint32(); toggle != 0; toggle &= toggle - 1)
            outcome |= (static_cast<unsigned>(std::countr_zero(toggle)) | 1u << 5) << (6 * field++);
        outcomes[s] = static_cast<std::uint16_t>(outcome);
    }
    return outcomes;
}

}  // namespace detail
}  // namespace blockcode
