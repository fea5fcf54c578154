// A core table decoder of the bench's shape compiled into the bench's batch form.
#include <string>

#include "blockcode/batch_decode.h"
#include "linearcode/code_error.h"
#include "linearcode/code_presets.h"

namespace blockcode {

SyndromeBatchDecoder CompileBatchDecoder(const linearcode::TableDecoder& decoder) {
    if (decoder.length() != kPositions || decoder.checkCount() != kCheckRows) {
        throw linearcode::CodeError("a table decoder of " + std::to_string(decoder.length()) +
                                    " positions and " + std::to_string(decoder.checkCount()) +
                                    " checks has no batch form of the bench's 32 and 11");
    }
    BitSyndromes syndromeOfBit{};
    for (int k = 0; k < kPositions; ++k)
        syndromeOfBit[k] = static_cast<std::uint16_t>(decoder.matrix().column(k));
    BatchOutcomes outcomes{};
    for (std::uint32_t s = 0; s < decoder.syndromeCount(); ++s) {
        const linearcode::Word& toggle = decoder.toggle(s);
        const std::uint8_t report = decoder.report(s);
        if (toggle.popcount() > 2 || (report > 2 && report != linearcode::kFlagged)) {
            throw linearcode::CodeError("syndrome " + std::to_string(s) + " toggles " +
                                        std::to_string(toggle.popcount()) + " bits, reported " +
                                        std::to_string(report) +
                                        ": the batch form toggles at most two and reports 0..2 "
                                        "or a flag");
        }
        unsigned bits[2] = {kNoBit, kNoBit};
        int count = 0;
        linearcode::ForEachBit(toggle,
                               [&](int index) { bits[count++] = static_cast<unsigned>(index); });
        const unsigned result =
            report == linearcode::kFlagged ? unsigned{kRefUncorrectable} : unsigned{report};
        outcomes[s] = PackBatchOutcome(result, bits[0], bits[1]);
    }
    return {syndromeOfBit, outcomes};
}

namespace detail {

const SyndromeBatchDecoder& ReferenceBatchDecoder() {
    static const SyndromeBatchDecoder decoder = CompileBatchDecoder(
        linearcode::BuildBoundedDistanceDecoder(linearcode::MakePreset("bch-32-21")));
    return decoder;
}

}  // namespace detail
}  // namespace blockcode
