// The decoder under test over many packed blocks at once, for sweeps over millions of blocks
// (the brute force, the channel simulation). Every block gets exactly what RomDecode gives it.
//
// A block's report folds RomDecode's count and nonzero flag into one code, the same scale as the
// reference decoder's result: 0 for a zero syndrome, 1 or 2 for the positions toggled, 3 for a
// nonzero syndrome on which nothing was toggled (the decoder saw an error it could not locate).
//
// The decoder is compiled from the core's table decoder of the ROM (TableDecoderOfRom, the
// matrix's columns and the low five bits of both ROM entries, a position toggled twice being
// toggled back but counted twice) into the one batch decoder, linearcode::BatchTableDecoder, with
// the report 3 for a flagged syndrome; the bench's shape takes its narrow kernels.
#pragma once

#include <cstdint>
#include <span>

#include "blockcode/bit_strings.h"
#include "linearcode/batch_table_decoder.h"
#include "linearcode/table_decoder.h"
#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/parity_matrix.h"

namespace matrixdecoder {

class BatchDecoderUnderTest {
public:
    BatchDecoderUnderTest(const ParityMatrix& matrix, const DecoderRom& rom);

    // words[i] is corrected in place and reports[i] receives its report (0..3), on the chosen
    // path (linearcode/batch_paths.h). The two spans must be of the same size.
    void Decode(std::span<blockcode::CodeWord> words, std::span<std::uint8_t> reports) const {
        decoder_.Decode(words, reports);
    }
    // received[i] is corrected into corrected[i], the received blocks kept; the three spans must
    // be of the same size, and corrected must not overlap received.
    void Decode(std::span<const blockcode::CodeWord> received,
                std::span<blockcode::CodeWord> corrected, std::span<std::uint8_t> reports) const {
        decoder_.Decode(received, corrected, reports);
    }

    const linearcode::BatchTableDecoder& batch() const { return decoder_; }

private:
    linearcode::BatchTableDecoder decoder_;
};

}  // namespace matrixdecoder
