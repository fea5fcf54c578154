// The decoder under test over a span of blocks.
#include "matrixdecoder/batch_decode.h"

#include <cassert>

namespace matrixdecoder {

BatchDecoderUnderTest::BatchDecoderUnderTest(const ParityMatrix& matrix, const DecoderRom& rom)
    : matrix_(matrix) {
    for (int s = 1; s < kSyndromeCount; ++s) {
        int count = 0;
        for (const std::uint8_t entry : {rom.decRomA[s], rom.decRomB[s]}) {
            const int position = entry & kPositionField;
            if (position == 0) continue;
            toggles_[s] ^= blockcode::BitOfPosition(position);
            ++count;
        }
        reports_[s] = static_cast<std::uint8_t>(count == 0 ? 3 : count);
    }
}

void BatchDecoderUnderTest::Decode(std::span<blockcode::CodeWord> words,
                                   std::span<std::uint8_t> reports) const {
    assert(words.size() == reports.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const SyndromeIndex s = matrix_.syndromeOf(words[i]);
        words[i] ^= toggles_[s];
        reports[i] = reports_[s];
    }
}

}  // namespace matrixdecoder
