// A parity-check matrix of r rows and n columns (n <= 1024, r <= 24) as the core holds it, with no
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
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "linearcode/word.h"

namespace linearcode {

inline constexpr int kMaxChecks = 24;  // rows of the largest matrix: 2^24 syndromes

class ParityCheckMatrix {
public:
    // columns[i] is the column of index i. Throws CodeError unless 1 <= columns.size() <= 1024,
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

    // Replaces the column of index i, for a matrix filled entry by entry (the bench's matrix file
    // is read row by row into a matrix of its size). Throws CodeError unless value < 2^checks.
    void setColumn(int index, std::uint32_t value);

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

// The syndrome of a word by bytes: table b holds the syndromes of the 256 values of byte b of a
// word (indices 8b..8b+7), each the XOR of the columns of its ones, in entries of type Entry; a
// word's syndrome is the XOR of its bytes'. At most kBytes tables: SyndromeTables holds the 128
// bytes of any word, the bench's tables (blockcode::SyndromeTable) the four of its 32-bit blocks,
// built at compile time for the reference decoder.
template <class Entry, int kBytes>
class ByteSyndromeTables {
public:
    // All kBytes tables, of zero syndromes.
    constexpr ByteSyndromeTables() = default;

    // The tables of the matrix's ceil(n/8) bytes. Throws CodeError beyond kBytes bytes.
    explicit ByteSyndromeTables(const ParityCheckMatrix& matrix) {
        if (matrix.length() > 8 * kBytes) ThrowTooLong(matrix.length(), 8 * kBytes);
        bytes_ = (matrix.length() + 7) / 8;
        for (int index = 0; index < matrix.length(); ++index)
            ToggleColumnBits(index, matrix.column(index));
    }

    // columnOfIndex[i] is the syndrome of the word whose only 1 is index i.
    template <std::size_t kCount>
    explicit constexpr ByteSyndromeTables(const std::array<Entry, kCount>& columnOfIndex)
        : bytes_(static_cast<int>((kCount + 7) / 8)) {
        static_assert(kCount <= 8 * kBytes);
        for (std::size_t i = 0; i < kCount; ++i)
            ToggleColumnBits(static_cast<int>(i), columnOfIndex[i]);
    }

    // XORs `bits` into the syndrome of index i: every value of its byte with that bit set changes.
    constexpr void ToggleColumnBits(int index, std::uint32_t bits) {
        auto& table = byByte_[static_cast<std::size_t>(index / 8)];
        for (unsigned v = 0; v < 256; ++v) {
            if (v >> (index % 8) & 1u) table[v] = static_cast<Entry>(table[v] ^ bits);
        }
    }

    constexpr std::uint32_t Of(const Word& word) const {
        std::uint32_t syndrome = 0;
        for (int b = 0; b < bytes_; ++b)
            syndrome ^= byByte_[static_cast<std::size_t>(b)][word.byte(b)];
        return syndrome;
    }

    // The syndrome of a 32-bit block (the bench's CodeWord, bit k index k): four lookups.
    constexpr unsigned SyndromeOf(std::uint32_t word) const requires(kBytes == 4) {
        return byByte_[0][word & 0xFF] ^ byByte_[1][word >> 8 & 0xFF] ^
               byByte_[2][word >> 16 & 0xFF] ^ byByte_[3][word >> 24];
    }

    // The tables in use, and the syndromes of the 256 values of byte b.
    constexpr std::size_t bytes() const { return static_cast<std::size_t>(bytes_); }
    constexpr const std::array<Entry, 256>& ofByte(std::size_t b) const { return byByte_[b]; }

    constexpr bool operator==(const ByteSyndromeTables&) const = default;

private:
    [[noreturn]] static void ThrowTooLong(int length, int most);

    int bytes_ = kBytes;
    std::array<std::array<Entry, 256>, kBytes> byByte_{};  // [byte of the word][its value]
};

using SyndromeTables = ByteSyndromeTables<std::uint32_t, kMaxLength / 8>;

}  // namespace linearcode
