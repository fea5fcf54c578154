// The 11 x 32 parity-check matrix the decoder under test is built from, its file, and the
// syndrome of a block under it.
//
// Rows are numbered 1..11, row 1 being syndrome bit 10 (weight 1024) and row 11 bit 0.
// Column a belongs to position a, i.e. it multiplies CodeBits index 32 - a: column 1 is the
// rightmost character of a binary text, column 32 the leftmost.
//
// Matrix file: lines end at CR, CR LF or a lone LF; a byte 0x1A ends the file. A line whose
// first character is ";" is a comment; empty and whitespace-only lines are skipped too. Every
// other line is a data line: its "0" and "1" characters, in order, are columns 1..32 of the next
// row, every other character is passed over, and the rest of the line after the 32nd digit is
// ignored. Eleven data lines fill rows 1..11; nothing after the eleventh is read.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>

#include "blockcode/bit_strings.h"

namespace matrixdecoder {

using blockcode::CodeBits;
using blockcode::kCheckRows;
using blockcode::kPositions;

struct ParityMatrix {
    // entries[r - 1][a - 1] is the entry of row r, column a; each is 0 or 1.
    std::array<std::array<std::uint8_t, kPositions>, kCheckRows> entries{};

    std::uint8_t& at(int row, int column) { return entries[row - 1][column - 1]; }
    std::uint8_t at(int row, int column) const { return entries[row - 1][column - 1]; }
};

// One bit per row; SyndromeBits[r - 1] belongs to row r.
using SyndromeBits = std::array<std::uint8_t, kCheckRows>;
using SyndromeIndex = std::uint16_t;  // 0..2047
inline constexpr int kSyndromeCount = 1 << kCheckRows;

// Reads the named matrix file into the matrix. Throws IoError on an empty name, a file that
// cannot be opened or read, or malformed contents (a data line with fewer than 32 digits, fewer
// than 11 data lines); rows filled before the error stay filled.
void LoadParityMatrix(const std::string& fileName, ParityMatrix& matrix);

// The same reader over any stream; fileName only names the source in error messages.
void ReadParityMatrix(std::istream& in, const std::string& fileName, ParityMatrix& matrix);

// Column a (1..32) as an 11-bit number, row 1 the most significant bit.
std::uint16_t ColumnValue(const ParityMatrix& matrix, int column);

// syndrome[r - 1] := sum over columns a of entry(r, a) * bits[32 - a], modulo 2.
void ComputeSyndrome(const ParityMatrix& matrix, const CodeBits& bits, SyndromeBits& syndrome);

// The syndrome bits as an index with the weights of ColumnValue: a block whose only 1 is at
// position a has index ColumnValue(a).
SyndromeIndex SyndromeIndexOf(const SyndromeBits& syndrome);

}  // namespace matrixdecoder
