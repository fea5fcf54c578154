// The decoder under test over a span of blocks: its tables for the batch decoder.
#include "matrixdecoder/batch_decode.h"

#include "blockcode/reference_decoder.h"

namespace matrixdecoder {

BatchDecoderUnderTest::BatchDecoderUnderTest(const ParityMatrix& matrix, const DecoderRom& rom)
    : decoder_(TableDecoderOfRom(matrix, rom), blockcode::kRefUncorrectable) {}

}  // namespace matrixdecoder
