// The decoder under test of any code: the bench's decoder ROM carried to t tables.
//
//   const DecoderRom rom = BuildDecoderRom(MakePreset("bch-32-21"));  // the bench's two tables
//   const DecoderRom same = BuildDecoderRom(matrix, 2, kBenchFieldBits);
//   const TableDecoder underTest = DecoderOfRom(matrix, rom);
//
// Table j (0..t-1) has 2^r entries indexed by the syndrome; entry s of table j is the (j+1)-th
// highest position of the error pattern written at s, or 0. The build enumerates the patterns of
// weight 1..t, by weight, and within a weight in the order of their highest position, then of the
// next highest, and so on (singles 1..n; pairs {2,1}, {3,1}, {3,2}, {4,1}, ...). A pattern writes
// the entry its syndrome addresses unless a pattern of lower weight holds it, overwriting one of
// the same weight: so the highest single wins, and among pairs the last in the bench's loop over
// ordered pairs (j, k), the one with the highest j and then the highest k, stored as A = j,
// B = k. Weight 0 holds nothing, so a pair of equal columns writes entry 0. For an 11 x 32 matrix
// and t = 2 this is the bench's ROM byte for byte, for every matrix (zero, repeated and pair-sum
// columns included): matrixdecoder::BuildDecoderRom is this build with the five-bit field.
//
// Entries hold positions as built; the decoder reads an entry through its position field, the low
// fieldBits bits, by default ceil(log2(n + 1)) so that every position reads back. The bench's
// layout has 5 bits for 32 positions, and the bch-32-21 preset carries it: a stored 32 reads as 0
// and is not corrected. Read through the field, a nonzero syndrome toggles the positions its
// fields name, reported as their number, and is flagged when every field reads 0; a zero syndrome
// does nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "linearcode/linear_code.h"
#include "linearcode/parity_check_matrix.h"
#include "linearcode/table_decoder.h"

namespace linearcode {

inline constexpr int kBenchFieldBits = 5;

struct DecoderRom {
    int length = 0;                                 // n
    int fieldBits = 0;                              // the position field read from every entry
    std::vector<std::vector<std::uint8_t>> tables;  // tables[j][s]

    int PositionOfEntry(std::uint8_t entry) const { return entry & ((1 << fieldBits) - 1); }

    bool operator==(const DecoderRom&) const = default;
};

// Throws CodeError unless 0 <= errors <= n and 1 <= fieldBits <= 8.
DecoderRom BuildDecoderRom(const ParityCheckMatrix& matrix, int errors, int fieldBits);
DecoderRom BuildDecoderRom(const ParityCheckMatrix& matrix, int errors);  // FieldBitsFor(n)

// t = CorrectableErrors(code), the field code.romFieldBits(): for bch-32-21 the bench's ROM.
DecoderRom BuildDecoderRom(const LinearCode& code);

// The decoder the ROM makes of the matrix's syndromes, read through rom.fieldBits. Throws
// CodeError when the ROM's size does not fit the matrix or an entry reads beyond position n.
TableDecoder DecoderOfRom(const ParityCheckMatrix& matrix, const DecoderRom& rom);

}  // namespace linearcode
