// Both decoders as functions of their syndrome, in the form the verdict counts with.
//
// The reference decoder and the decoder under test each compute an 11-bit syndrome that is a
// linear function of the received block, and then toggle bits and report a result that depend
// on that syndrome alone: the reference searches its column table for the syndrome, the decoder
// under test reads its two ROM entries at the syndrome. A SyndromeDecoder holds one decoder in
// that form:
//   - syndromes: the decoder's own syndrome of a block (a CodeWord), four table lookups;
//   - correction[s]: the XOR pattern the decoder applies to a block of syndrome s;
//   - report[s]: its result for syndrome s, as a Report.
//
// The tables are compiled from the core's table decoders, the bounded-distance decoder of
// bch-32-21 and the ROM's decoder (matrixdecoder::TableDecoderOfRom), which the tests prove equal
// to the library decoders (blockcode::ReferenceDecode, matrixdecoder::RomDecode) on every
// syndrome. Syndromes no block reaches (possible when the matrix has rank below 11) keep
// correction 0 and never occur.
//
// Blocks here are CodeWords: position p (the window's numbering, 32 at the left) is bit 32 - p.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "blockcode/bit_strings.h"
#include "blockcode/syndrome_table.h"
#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/parity_matrix.h"

namespace analysis {

using blockcode::CodeWord;
using blockcode::kCheckRows;
using blockcode::kPositions;
using matrixdecoder::DecoderRom;
using matrixdecoder::kSyndromeCount;
using matrixdecoder::ParityMatrix;

// What a decoder says about a block. The reference's results 0..3 map one to one; the decoder
// under test says kNoError for count 0 with a zero syndrome, kOneCorrected / kTwoCorrected for
// counts 1 and 2, and kUncorrectable for count 0 with a nonzero syndrome, its way of reporting
// an error it found and did not correct.
enum class Report : std::uint8_t {
    kNoError = 0,
    kOneCorrected = 1,
    kTwoCorrected = 2,
    kUncorrectable = 3,
};
inline constexpr int kReportCount = 4;

std::string_view ReportName(Report report);  // "no error", "one corrected", ...

using blockcode::BitOfPosition;

struct SyndromeDecoder {
    blockcode::SyndromeTable syndromes;
    std::array<CodeWord, kSyndromeCount> correction{};
    std::array<Report, kSyndromeCount> report{};
};

struct Decoded {
    CodeWord block = 0;  // the corrected block
    Report report = Report::kNoError;

    bool operator==(const Decoded&) const = default;
};

// The encoder's code blocks of the 21 single data bits, entry i for the data bit at CodeWord
// bit i. The encoder is linear (the check bits are a remainder and a parity), so these span all
// 2^21 code blocks, which are exactly the blocks of reference syndrome 0.
std::array<CodeWord, blockcode::kDataBits> CodeBlockBasis();

// The decoder's syndrome of a block.
inline unsigned SyndromeOf(const SyndromeDecoder& decoder, CodeWord block) {
    return decoder.syndromes.SyndromeOf(block);
}

// Decodes one block: the syndrome, then the table entries.
Decoded Decode(const SyndromeDecoder& decoder, CodeWord block);

// The reference decoder of blockcode.
SyndromeDecoder MakeReferenceDecoder();

// The decoder under test: the matrix's syndrome and the ROM built from it.
SyndromeDecoder MakeDecoderUnderTest(const ParityMatrix& matrix, const DecoderRom& rom);

// Everything a verdict on one matrix needs.
struct DecoderPair {
    ParityMatrix matrix;
    DecoderRom rom;
    SyndromeDecoder reference;
    SyndromeDecoder underTest;
};

// Builds the ROM from the matrix exactly as the window does, then both decoders.
DecoderPair MakeDecoderPair(const ParityMatrix& matrix);

// A decoder's action at syndrome s in one word, the correction in the low 32 bits and the report
// above them: the two decoders agree on every block of syndromes (r, t) exactly when
// ActionAt(reference, r) == ActionAt(test, t), the same corrected block and the same report.
using Action = std::uint64_t;

inline Action ActionAt(const SyndromeDecoder& decoder, unsigned s) {
    return decoder.correction[s] | Action{static_cast<std::uint8_t>(decoder.report[s])} << 32;
}

}  // namespace analysis
