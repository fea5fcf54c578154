// Both decoders reduced to per-syndrome tables, filled by running the library decoders on one
// representative block of every syndrome they can see.
#include "analysis/syndrome_decoders.h"

#include <bit>
#include <optional>

#include "blockcode/encoder.h"
#include "blockcode/reference_decoder.h"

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
    SyndromeDecoder decoder;
    decoder.syndromes = blockcode::SyndromeTable(blockcode::RefColumnSyndromes);
    const auto representative = FindRepresentatives(decoder);
    for (unsigned s = 0; s < kSyndromeCount; ++s) {
        if (!representative[s]) continue;
        CodeWord word = *representative[s];
        const std::uint16_t result = blockcode::ReferenceDecode(word);
        decoder.correction[s] = word ^ *representative[s];
        decoder.report[s] = static_cast<Report>(result);
    }
    return decoder;
}

SyndromeDecoder MakeDecoderUnderTest(const ParityMatrix& matrix, const DecoderRom& rom) {
    SyndromeDecoder decoder;
    decoder.syndromes = matrix.syndromeTable();
    const auto representative = FindRepresentatives(decoder);
    for (unsigned s = 0; s < kSyndromeCount; ++s) {
        if (!representative[s]) continue;
        blockcode::CodeBits bits = blockcode::UnpackBits(*representative[s]);
        const matrixdecoder::RomDecodeResult result = matrixdecoder::RomDecode(matrix, rom, bits);
        decoder.correction[s] = blockcode::PackBits(bits) ^ *representative[s];
        decoder.report[s] = static_cast<Report>(matrixdecoder::ReportOf(result));
    }
    return decoder;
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
