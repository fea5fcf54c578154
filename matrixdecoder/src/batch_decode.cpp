// The decoder under test over a span of blocks: its tables for the batch decoder.
#include "matrixdecoder/batch_decode.h"

#include <vector>

#include "blockcode/reference_decoder.h"
#include "linearcode/decoder_rom.h"

namespace matrixdecoder {
linearcode::TableDecoder TableDecoderOfRom(const ParityMatrix& matrix, const DecoderRom& rom) {
    std::vector<std::uint32_t> columns(kPositions);
    for (int k = 0; k < kPositions; ++k)
        columns[static_cast<std::size_t>(k)] = matrix.syndromeOf(blockcode::CodeWord{1} << k);
    linearcode::DecoderRom tables;
    tables.length = kPositions;
    tables.fieldBits = linearcode::kBenchFieldBits;
    tables.tables = {std::vector<std::uint8_t>(rom.decRomA.begin(), rom.decRomA.end()),
                     std::vector<std::uint8_t>(rom.decRomB.begin(), rom.decRomB.end())};
    return linearcode::DecoderOfRom(linearcode::ParityCheckMatrix(kCheckRows, std::move(columns)),
                                    tables);
}

BatchDecoderUnderTest::BatchDecoderUnderTest(const ParityMatrix& matrix, const DecoderRom& rom)
    : decoder_(TableDecoderOfRom(matrix, rom), blockcode::kRefUncorrectable) {}

}  // namespace matrixdecoder
