// The decoder under test over a span of blocks: its tables for the batch decoder.
#include "matrixdecoder/batch_decode.h"

namespace matrixdecoder {
namespace {

blockcode::BitSyndromes SyndromesOfBits(const ParityMatrix& matrix) {
    blockcode::BitSyndromes syndromes{};
    for (int k = 0; k < kPositions; ++k)
        syndromes[k] = matrix.syndromeOf(blockcode::CodeWord{1} << k);
    return syndromes;
}

// RomDecode at every syndrome: nothing at 0, else each entry's five-bit position, if not 0.
blockcode::BatchOutcomes OutcomesOf(const DecoderRom& rom) {
    blockcode::BatchOutcomes outcomes{};
    outcomes[0] = blockcode::PackBatchOutcome(ReportOf({0, false, 0}));
    for (int s = 1; s < kSyndromeCount; ++s) {
        unsigned bits[2] = {blockcode::kNoBit, blockcode::kNoBit};
        int count = 0;
        for (const std::uint8_t entry : {rom.decRomA[s], rom.decRomB[s]}) {
            const int position = PositionOfEntry(entry);
            if (position != 0)
                bits[count++] = static_cast<unsigned>(blockcode::IndexOfPosition(position));
        }
        const RomDecodeResult result{count, true, static_cast<SyndromeIndex>(s)};
        outcomes[s] = blockcode::PackBatchOutcome(ReportOf(result), bits[0], bits[1]);
    }
    return outcomes;
}

}  // namespace

BatchDecoderUnderTest::BatchDecoderUnderTest(const ParityMatrix& matrix, const DecoderRom& rom)
    : decoder_(SyndromesOfBits(matrix), OutcomesOf(rom)) {}

void BatchDecoderUnderTest::Decode(std::span<blockcode::CodeWord> words,
                                   std::span<std::uint8_t> reports) const {
    decoder_.Decode(words, reports);
}

void BatchDecoderUnderTest::Decode(std::span<blockcode::CodeWord> words,
                                   std::span<std::uint8_t> reports,
                                   blockcode::BatchPath path) const {
    decoder_.Decode(words, reports, path);
}

void BatchDecoderUnderTest::Decode(std::span<const blockcode::CodeWord> received,
                                   std::span<blockcode::CodeWord> corrected,
                                   std::span<std::uint8_t> reports,
                                   blockcode::BatchPath path) const {
    decoder_.Decode(received, corrected, reports, path);
}

}  // namespace matrixdecoder
