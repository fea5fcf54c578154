// The decoder under test: a table-lookup decoder whose two 2048-entry tables, DecROM_A and
// DecROM_B, are computed from the parity-check matrix. The 11-bit syndrome of a received block
// addresses both tables; each entry names a position (1..32) to toggle, or 0 for none.
//
// The ROM build follows the hardware designer's algorithm, "last match wins" included:
// for every syndrome s, A[s] is the highest column whose value is s; if there is none, (A, B) is
// the last pair (j, k), j and k running 1..32 with k != j, whose values XOR to s, so a single
// matching pair {p < q} is stored as A = q, B = p.
//
// The decoder reads only the low five bits of an entry, as the hardware's position field holds:
// a stored position 32 reads as 0 and is not corrected.
//
// These are the bench's face of the core's ROM (linearcode/decoder_rom.h): its two tables of an
// 11 x 32 matrix read through the five-bit field. The core builds them and turns them into the
// one decoder form, linearcode::TableDecoder; the conversions below are the only place the two
// forms meet.
#pragma once

#include <array>
#include <cstdint>

#include "linearcode/decoder_rom.h"
#include "linearcode/table_decoder.h"
#include "matrixdecoder/parity_matrix.h"

namespace matrixdecoder {

struct DecoderRom {
    std::array<std::uint8_t, kSyndromeCount> decRomA{};
    std::array<std::uint8_t, kSyndromeCount> decRomB{};

    bool operator==(const DecoderRom&) const = default;
};

// The bench's tables as the core's ROM: 32 positions, two tables, the five-bit field.
linearcode::DecoderRom CoreRomOf(const DecoderRom& rom);

// The core's ROM of two tables of 2048 entries as the bench's, each entry as stored. Throws
// linearcode::CodeError on a ROM of another shape.
DecoderRom BenchRomOf(const linearcode::DecoderRom& rom);

// The decoder the ROM makes of the matrix (linearcode::DecoderOfRom): as column k the matrix's
// syndrome of CodeWord bit k, the two tables read through their five-bit position field.
linearcode::TableDecoder TableDecoderOfRom(const ParityMatrix& matrix, const DecoderRom& rom);

// Fills both tables from the matrix: the core's ROM of two tables with the five-bit field
// (linearcode::BuildDecoderRom), in a few microseconds. The designer's algorithm reports its
// progress after each syndrome index s as floor(100 * s / 2048); BuildPercentAfter gives that
// figure to a caller that shows it (the window steps its gauge through it).
void BuildDecoderRom(const ParityMatrix& matrix, DecoderRom& rom);

// floor(100 * s / 2048): 0..99 for s = 0..2047; 100 is never reached.
constexpr int BuildPercentAfter(int s) { return s * 100 / kSyndromeCount; }

// The hardware's position field is five bits wide; a stored 32 (0x20) falls outside it.
inline constexpr std::uint8_t kPositionField = (1u << linearcode::kBenchFieldBits) - 1;

// The position a ROM entry makes the decoder toggle, 0 for none.
constexpr int PositionOfEntry(std::uint8_t entry) { return entry & kPositionField; }

struct RomDecodeResult {
    int count = 0;               // positions toggled: 0, 1 or 2
    bool nonzero = false;        // whether the syndrome was nonzero
    SyndromeIndex syndrome = 0;  // the index both tables were read at
};

// Corrects the bits in place. Defined here so that a caller decoding many blocks gets it inlined.
inline RomDecodeResult RomDecode(const ParityMatrix& matrix, const DecoderRom& rom,
                                 CodeBits& bits) {
    const SyndromeIndex s = matrix.syndromeOf(blockcode::PackBits(bits));
    RomDecodeResult result{0, s != 0, s};
    if (s == 0) return result;
    for (const std::uint8_t entry : {rom.decRomA[s], rom.decRomB[s]}) {
        const int position = PositionOfEntry(entry);
        if (position != 0) {
            std::uint8_t& bit = bits[blockcode::IndexOfPosition(position)];
            bit = bit == 0 ? 1 : 0;
            ++result.count;
        }
    }
    return result;
}

// RomDecode's count and flag as one code on the reference decoder's scale: 0 for a zero
// syndrome, 1 or 2 for the positions toggled, 3 for a nonzero syndrome on which nothing was
// toggled (an error the decoder saw and could not locate).
constexpr std::uint8_t ReportOf(const RomDecodeResult& result) {
    if (!result.nonzero) return 0;
    return static_cast<std::uint8_t>(result.count == 0 ? 3 : result.count);
}

}  // namespace matrixdecoder
