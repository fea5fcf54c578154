// Matrices the tests and benchmarks build ROMs from.
#pragma once

#include <array>
#include <random>
#include <string>
#include <utility>

#include "blockcode/reference_decoder.h"
#include "matrixdecoder/parity_matrix.h"

namespace testmatrices {

using matrixdecoder::ParityMatrix;

// columnValues[a - 1] is the 11-bit value of column a.
inline ParityMatrix MatrixFromColumns(const std::array<std::uint16_t, 32>& columnValues) {
    ParityMatrix matrix;
    for (int a = 1; a <= 32; ++a) {
        for (int r = 1; r <= 11; ++r) {
            matrix.set(r, a, static_cast<std::uint8_t>((columnValues[a - 1] >> (11 - r)) & 1u));
        }
    }
    return matrix;
}

// The reference code's columns: entry a - 1 is the syndrome of an error at position a.
inline std::array<std::uint16_t, 32> ReferenceColumns() {
    std::array<std::uint16_t, 32> columns{};
    for (int a = 1; a <= 32; ++a)
        columns[a - 1] = blockcode::RefColumnSyndromes[blockcode::IndexOfPosition(a)];
    return columns;
}

// The reference code's matrix: column a is the syndrome of an error at position a.
inline ParityMatrix ReferenceMatrix() { return MatrixFromColumns(ReferenceColumns()); }

// The reference columns with the data positions 30 and 14 swapped: still rank 11, but half of the
// code blocks get a nonzero syndrome.
inline std::array<std::uint16_t, 32> SwappedColumns() {
    std::array<std::uint16_t, 32> columns = ReferenceColumns();
    std::swap(columns[30 - 1], columns[14 - 1]);
    return columns;
}

// The reference columns with column 3 made equal to column 7, as in the README.
inline std::array<std::uint16_t, 32> DuplicateColumn() {
    std::array<std::uint16_t, 32> columns = ReferenceColumns();
    columns[3 - 1] = columns[7 - 1];
    return columns;
}

inline ParityMatrix SwappedMatrix() { return MatrixFromColumns(SwappedColumns()); }
inline ParityMatrix DuplicateColumnMatrix() { return MatrixFromColumns(DuplicateColumn()); }

// A matrix in the window's file format: a comment line, then data line r is row r, column 1
// first, lines ending in `lineEnd`.
inline std::string MatrixFile(const ParityMatrix& matrix, const std::string& lineEnd = "\r\n") {
    std::string text = "; test matrix" + lineEnd;
    for (int r = 1; r <= 11; ++r) {
        for (const auto entry : matrix.row(r)) text += entry ? '1' : '0';
        text += lineEnd;
    }
    return text;
}

// The reference matrix as a file: data line r is RefCheckMasks[r - 1] in 32 binary digits, most
// significant first, lines ending in `lineEnd`.
inline std::string ReferenceMatrixFile(const std::string& lineEnd = "\r\n") {
    std::string text = "; reference parity-check matrix" + lineEnd;
    for (const auto mask : blockcode::RefCheckMasks) {
        for (int bit = 31; bit >= 0; --bit) text += ((mask >> bit) & 1u) ? '1' : '0';
        text += lineEnd;
    }
    return text;
}

inline ParityMatrix RandomMatrix(std::mt19937& random) {
    ParityMatrix matrix;
    for (int r = 1; r <= 11; ++r) {
        for (int a = 1; a <= 32; ++a) matrix.set(r, a, static_cast<std::uint8_t>(random() & 1));
    }
    return matrix;
}

}  // namespace testmatrices
