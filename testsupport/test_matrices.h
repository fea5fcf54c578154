// Matrices the tests and benchmarks build ROMs from.
#pragma once

#include <random>
#include <string>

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
