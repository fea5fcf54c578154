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
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "blockcode/bit_strings.h"
#include "blockcode/syndrome_table.h"
#include "linearcode/parity_check_matrix.h"

namespace matrixdecoder {

using blockcode::CodeBits;
using blockcode::kCheckRows;
using blockcode::kPositions;

using SyndromeIndex = std::uint16_t;  // 0..2047
using blockcode::kSyndromeCount;

// The bench's face of the core's matrix type: a linearcode::ParityCheckMatrix of 11 rows and 32
// columns (column a of the bench being the core's column of position a, with the same weights),
// read and written in the bench's terms, with the SyndromeTable of its columns beside it so that
// a syndrome costs four lookups. The entries change only through set and setRow, which keep the
// two in step.
class ParityMatrix {
public:
    // All zero.
    ParityMatrix();
    // The core's matrix as the bench holds it. Throws linearcode::CodeError unless it has 11 rows
    // and 32 columns.
    explicit ParityMatrix(const linearcode::ParityCheckMatrix& matrix);

    // Entry of row 1..11, column 1..32: 0 or 1. All zero until set.
    std::uint8_t at(int row, int column) const {
        return static_cast<std::uint8_t>(this->column(column) >> (kCheckRows - row) & 1u);
    }
    void set(int row, int column, std::uint8_t value);

    // Columns 1..32 of a row.
    std::array<std::uint8_t, kPositions> row(int row) const;
    void setRow(int row, const std::array<std::uint8_t, kPositions>& entries);

    // Column a (1..32) as an 11-bit number, row 1 the most significant bit.
    std::uint16_t column(int a) const {
        return static_cast<std::uint16_t>(matrix_.columnOfPosition(a));
    }

    // The matrix in the core's form, for everything the core computes from it.
    const linearcode::ParityCheckMatrix& matrix() const { return matrix_; }

    // Syndrome index of a packed block: the XOR of the columns of its ones (CodeWord bit k is
    // position 32 - k).
    SyndromeIndex syndromeOf(blockcode::CodeWord word) const {
        return static_cast<SyndromeIndex>(syndromes_.SyndromeOf(word));
    }

    // The syndromes of the columns, by CodeWord bit, for callers that keep them beside other
    // tables.
    const blockcode::SyndromeTable& syndromeTable() const { return syndromes_; }

    bool operator==(const ParityMatrix& other) const { return matrix_ == other.matrix_; }

private:
    linearcode::ParityCheckMatrix matrix_;
    blockcode::SyndromeTable syndromes_;
};

// One bit per row; SyndromeBits[r - 1] belongs to row r.
using SyndromeBits = std::array<std::uint8_t, kCheckRows>;

// The size of a matrix file: the bench's own is 11 data lines of 32 digits; another code's
// matrix (bchtool --code) has the code's r lines of n digits, read by the same rules.
struct MatrixShape {
    int rows = kCheckRows;
    int columns = kPositions;
};

// Each complete row, numbered from 1, as its digits (0 or 1), column 1 first.
using MatrixRowSink = std::function<void(int row, std::span<const std::uint8_t> digits)>;

// The reader for a matrix of any shape: each row goes to onRow as soon as it is complete, so
// rows read before an error stay with the caller. Throws as LoadParityMatrix does, the messages
// naming the shape's sizes.
void LoadMatrixRows(const std::string& fileName, MatrixShape shape, const MatrixRowSink& onRow);
void ReadMatrixRowsFrom(int fd, const std::string& fileName, MatrixShape shape,
                        const MatrixRowSink& onRow);
void ReadMatrixRows(std::string_view bytes, const std::string& fileName, MatrixShape shape,
                    const MatrixRowSink& onRow);

// Reads the named matrix file into the matrix. Throws IoError on an empty name, a file that is
// not a regular file or cannot be opened or read, UTF-16 text, or malformed contents (a data
// line with fewer than 32 digits, fewer than 11 data lines); rows filled before the error stay
// filled. A leading UTF-8 byte-order mark is skipped.
void LoadParityMatrix(const std::string& fileName, ParityMatrix& matrix);

// The same reader over an open descriptor (bchtool's standard input for a matrix named "-"),
// read to its end; a terminal is refused. fileName names the source in error messages.
void ReadParityMatrixFrom(int fd, const std::string& fileName, ParityMatrix& matrix);

// The same reader over bytes in memory, through the same chunks as a file; fileName only names
// the source in error messages.
void ReadParityMatrix(std::string_view bytes, const std::string& fileName, ParityMatrix& matrix);

// The same reader over the chunks, of any size, that next() hands out in turn until it returns
// an empty one, for bytes that arrive in pieces; the chunk it returned last stays valid until it
// is called again. The bytes read as if `emptyLinesBefore` line feeds came before them, which
// lets a test reach line numbers that no file of test size could.
void ReadParityMatrixChunks(const std::function<std::string_view()>& next,
                            const std::string& fileName, ParityMatrix& matrix,
                            std::uint64_t emptyLinesBefore = 0);

// Column a (1..32) as an 11-bit number, row 1 the most significant bit.
inline std::uint16_t ColumnValue(const ParityMatrix& matrix, int column) {
    return matrix.column(column);
}

// syndrome[r - 1] := sum over columns a of entry(r, a) * bits[32 - a], modulo 2.
void ComputeSyndrome(const ParityMatrix& matrix, const CodeBits& bits, SyndromeBits& syndrome);

// The syndrome bits as an index with the weights of ColumnValue: a block whose only 1 is at
// position a has index ColumnValue(a).
SyndromeIndex SyndromeIndexOf(const SyndromeBits& syndrome);

}  // namespace matrixdecoder
