// A parity-check matrix of r rows and n columns (n <= 128, r <= 24) as the core holds it, with no
// claim about its rank: the form the decoder ROM is built from, any matrix the bench may be
// given (zero and repeated columns included), and the base a LinearCode validates.
//
// Column i belongs to index i, that is position n - i (word.h), and is kept as an r-bit value
// with row 1 as its most significant bit (weight 2^(r-1)), row r as bit 0: the bench's
// ColumnValue for r = 11. The syndrome of a word is the XOR of the columns of its ones, a value
// with the same weights. SyndromeTables computes it a byte at a time: the syndrome of byte b of a
// word (indices 8b..8b+7) is read from a 256-entry table of that byte's values, and the word's
// syndrome is the XOR of its ceil(n/8) bytes' syndromes.
//
// Rows as text: row j is a line of n binary digits whose first digit is column of position 1
// (index n - 1) and whose last is position n (index 0), the column order of the bench's matrix
// file; MatrixFromRowTexts reads r such lines.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "linearcode/word.h"

namespace linearcode {

inline constexpr int kMaxChecks = 24;  // rows of the largest matrix: 2^24 syndromes

class ParityCheckMatrix {
public:
    // columns[i] is the column of index i. Throws CodeError unless 1 <= columns.size() <= 128,
    // 1 <= checks <= 24 and every column is below 2^checks.
    ParityCheckMatrix(int checks, std::vector<std::uint32_t> columns);

    int length() const { return static_cast<int>(columns_.size()); }
    int checks() const { return checks_; }
    std::uint32_t syndromeCount() const { return std::uint32_t{1} << checks_; }

    std::uint32_t column(int index) const { return columns_[index]; }
    std::uint32_t columnOfPosition(int position) const {
        return columns_[IndexOfPosition(length(), position)];
    }
    const std::vector<std::uint32_t>& columns() const { return columns_; }

    // Row 1..r: bit i is the entry in the column of index i.
    Word row(int row) const;
    std::vector<Word> rows() const;

    bool operator==(const ParityCheckMatrix&) const = default;

private:
    int checks_ = 0;
    std::vector<std::uint32_t> columns_;
};

// The matrix whose row j + 1 is rows[j], on indices 0..length-1. Throws CodeError on a size out of
// range or a row with a 1 beyond index length - 1.
ParityCheckMatrix MatrixFromRows(int length, std::span<const Word> rows);

// The matrix of r lines of n binary digits each, position 1 first. Throws CodeError on a
// character other than "0" and "1", lines of different lengths, or a size out of range.
ParityCheckMatrix MatrixFromRowTexts(std::span<const std::string> lines);

// Row 1..r as MatrixFromRowTexts reads it: n digits, position 1 first.
std::string RowText(const ParityCheckMatrix& matrix, int row);

class SyndromeTables {
public:
    explicit SyndromeTables(const ParityCheckMatrix& matrix);

    std::uint32_t Of(const Word& word) const {
        std::uint32_t syndrome = 0;
        for (std::size_t b = 0; b < byByte_.size(); ++b)
            syndrome ^= byByte_[b][word.byte(static_cast<int>(b))];
        return syndrome;
    }

    // ceil(n/8) tables, and the syndromes of the 256 values of byte b.
    std::size_t bytes() const { return byByte_.size(); }
    const std::array<std::uint32_t, 256>& ofByte(std::size_t b) const { return byByte_[b]; }

    bool operator==(const SyndromeTables&) const = default;

private:
    std::vector<std::array<std::uint32_t, 256>> byByte_;  // [byte of the word][its value]
};

}  // namespace linearcode
