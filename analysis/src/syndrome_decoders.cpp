// Both decoders reduced to per-syndrome tables, compiled from the core's table decoders (the
// bounded-distance decoder of bch-32-21, the ROM's decoder) at every syndrome a block reaches.
#include "analysis/syndrome_decoders.h"

#include <bit>
#include <optional>

#include "blockcode/encoder.h"
#include "blockcode/reference_decoder.h"
#include "linearcode/code_presets.h"
#include "linearcode/table_decoder.h"
#include "matrixdecoder/batch_decode.h"

namespace analysis {
namespace {

// For every syndrome some block reaches, the first such block found: the span of the 32 unit
// blocks' syndromes grown one unit block at a time, each new syndrome remembering the block
// that reached it.
std::array<std::optional<CodeWord>, kSyndromeCount> FindRepresentatives(
    const SyndromeDecoder& decoder) {
    std::array<std::optional<CodeWord>, kSyndromeCount> representative{};
    representative[0] = 0;
    for (int bit = 0; bit < kPositions; ++bit) {
        const CodeWord unit = CodeWord{1} << bit;
        const unsigned step = SyndromeOf(decoder, unit);
        for (unsigned s = 0; s < kSyndromeCount; ++s) {
            if (representative[s] && !representative[s ^ step]) {
                representative[s ^ step] = *representative[s] ^ unit;
            }
        }
    }
    return representative;
}

// The table's entries at every syndrome some block reaches, under `syndromes`, the table's own
// syndrome; the others keep correction 0 and never occur.
SyndromeDecoder CompileSyndromeDecoder(const linearcode::TableDecoder& table,
                                       const blockcode::SyndromeTable& syndromes) {
    SyndromeDecoder decoder;
    decoder.syndromes = syndromes;
    const auto representative = FindRepresentatives(decoder);
    for (unsigned s = 0; s < kSyndromeCount; ++s) {
        if (!representative[s]) continue;
        decoder.correction[s] = table.toggle(s).toUint32();
        decoder.report[s] = table.report(s) == linearcode::kFlagged
                                ? Report::kUncorrectable
                                : static_cast<Report>(table.report(s));
    }
    return decoder;
}

}  // namespace

std::array<CodeWord, blockcode::kDataBits> CodeBlockBasis() {
    std::array<CodeWord, blockcode::kDataBits> basis{};
    for (int i = 0; i < blockcode::kDataBits; ++i) {
        blockcode::CodeBits bits{};
        bits[i] = 1;
        blockcode::EncodeBCH(bits);
        basis[i] = blockcode::PackBits(bits);
    }
    return basis;
}

std::string_view ReportName(Report report) {
    switch (report) {
        case Report::kNoError:
            return "no error";
        case Report::kOneCorrected:
            return "one corrected";
        case Report::kTwoCorrected:
            return "two corrected";
        case Report::kUncorrectable:
            return "uncorrectable";
    }
    return "?";
}

Decoded Decode(const SyndromeDecoder& decoder, CodeWord block) {
    const unsigned s = SyndromeOf(decoder, block);
    return {block ^ decoder.correction[s], decoder.report[s]};
}

SyndromeDecoder MakeReferenceDecoder() {
    return CompileSyndromeDecoder(
        linearcode::BuildBoundedDistanceDecoder(linearcode::MakePreset("bch-32-21")),
        blockcode::SyndromeTable(blockcode::RefColumnSyndromes));
}

SyndromeDecoder MakeDecoderUnderTest(const ParityMatrix& matrix, const DecoderRom& rom) {
    return CompileSyndromeDecoder(matrixdecoder::TableDecoderOfRom(matrix, rom),
                                  matrix.syndromeTable());
}

DecoderPair MakeDecoderPair(const ParityMatrix& matrix) {
    DecoderPair pair;
    pair.matrix = matrix;
    matrixdecoder::BuildDecoderRom(matrix, pair.rom);
    pair.reference = MakeReferenceDecoder();
    pair.underTest = MakeDecoderUnderTest(matrix, pair.rom);
    return pair;
}

}  // namespace analysis
