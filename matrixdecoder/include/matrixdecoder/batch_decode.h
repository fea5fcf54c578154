// The decoder under test over many packed blocks at once, for sweeps over millions of blocks
// (the brute force, the channel simulation). Every block gets exactly what RomDecode gives it.
//
// A block's report folds RomDecode's count and nonzero flag into one code, the same scale as the
// reference decoder's result: 0 for a zero syndrome, 1 or 2 for the positions toggled, 3 for a
// nonzero syndrome on which nothing was toggled (the decoder saw an error it could not locate).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/parity_matrix.h"

namespace matrixdecoder {

// Both tables of the decoder under test prepared for batch use: for every syndrome index, the
// packed bits the ROM toggles and the report.
class BatchDecoderUnderTest {
public:
    BatchDecoderUnderTest(const ParityMatrix& matrix, const DecoderRom& rom);

    // words[i] is corrected in place and reports[i] receives its report (0..3). The two spans
    // must be of the same size.
    void Decode(std::span<blockcode::CodeWord> words, std::span<std::uint8_t> reports) const;

private:
    ParityMatrix matrix_;
    std::array<blockcode::CodeWord, kSyndromeCount> toggles_{};
    std::array<std::uint8_t, kSyndromeCount> reports_{};
};

}  // namespace matrixdecoder
