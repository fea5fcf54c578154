// The decoder under test over a span of blocks: its tables for the batch decoder.
#include "matrixdecoder/batch_decode.h"

#include <vector>

#include "linearcode/decoder_rom.h"

namespace matrixdecoder {
// Turns a parity matrix and the two ROM tables built from it into a table decoder, which the
// constructor compiles once into the batch decoder that the Decode overloads forward to. The
// columns and both tables are copied out of the arguments here.
linearcode::TableDecoder TableDecoderOfRom(const ParityMatrix& matrix, const DecoderRom& rom) {
    std::vector<std::uint32_t> columns(kPositions);
    // The syndrome of a block with only bit k set is the column of position 32 - k, so bit 0
    // yields column 32 and bit 31 column 1, the reverse of the matrix's own numbering.
    for (int k = 0; k < kPositions; ++k)
        columns[static_cast<std::size_t>(k)] = matrix.syndromeOf(blockcode::CodeWord{1} << k);
    linearcode::DecoderRom tables;
    tables.length = kPositions;
    tables.fieldBits = linearcode::kBenchFieldBits;
    // Table A comes first: for a syndrome matched only by columns 3 and 5 together,
    // BuildDecoderRom leaves 5 in A and 3 in B.
    tables.tables = {std::vector<std::uint8_t>(rom.decRomA.begin(), rom.decRomA.end()),
                     std::vector<std::uint8_t>(rom.decRomB.begin(), rom.decRomB.end())};
    return linearcode::DecoderOfRom(linearcode::ParityCheckMatrix(kCheckRows, std::move(columns)),
                                    tables);
}

BatchDecoderUnderTest::BatchDecoderUnderTest(const ParityMatrix& matrix, const DecoderRom& rom)
    : decoder_(blockcode::CompileBatchDecoder(TableDecoderOfRom(matrix, rom))) {}

void BatchDecoderUnderTest::Decode(std::span<blockcode::CodeWord> words,
                                   std::span<std::uint8_t> reports) const {
    decoder_.Decode(words, reports);
}

void BatchDecoderUnderTest::Decode(std::span<blockcode::CodeWord> words,
                                   std::span<std::uint8_t> reports,
                                   blockcode::BatchPath path) const {
    decoder_.Decode(words, reports, path);
}

// Received blocks come through a const span, with corrections going to a separate one.
void BatchDecoderUnderTest::Decode(std::span<const blockcode::CodeWord> received,
                                   std::span<blockcode::CodeWord> corrected,
                                   std::span<std::uint8_t> reports,
                                   blockcode::BatchPath path) const {
    decoder_.Decode(received, corrected, reports, path);
}

}  // namespace matrixdecoder
