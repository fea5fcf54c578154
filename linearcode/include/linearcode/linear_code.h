// LinearCode: a binary linear (n, k) code, n <= 1024 and r = n - k <= 24, given by a parity-check
// matrix of full rank r. It holds the matrix and its rows, a generator basis, which positions
// carry the data, a name for every position and, for a code made from a generator polynomial,
// that polynomial.
//
//   const LinearCode code(MatrixFromRowTexts(lines));
//   const std::uint32_t s = code.syndromeOf(received);   // row 1 the most significant bit
//   const Word block = code.Encode(data);                 // data bit j lands at dataIndices()[j]
//
// The generator basis is a basis of the kernel of H, systematic on the data positions: word j
// has a 1 at data index j, a 0 at every other data index, and the checks that make its syndrome
// zero. It comes from the reduced row echelon form of H with its pivots sought among the check
// positions (gf2.h); the pivots are the check positions and the data positions are free. When
// the caller names no data positions, pivots are sought from position 1 upwards, so the checks
// take the lowest positions they can and the data the highest, as in the bench's code.
//
// Position names: the caller's, or "d0".."d(k-1)" for the data bits in data order, "c0".. for the
// check bits from the leftmost, and "p" for the parity bit of an extended cyclic code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linearcode/parity_check_matrix.h"
#include "linearcode/word.h"

namespace linearcode {

// A cyclic code of length `length` with generator g(x) (bit j the coefficient of x^j), extended
// by an even-parity bit when `extended`. Coefficient x^e sits at index length - 1 - e, so that
// position p holds x^(p-1), or x^(p-2) with the parity bit at position 1 in the extended code.
struct CyclicForm {
    std::uint32_t generator = 0;
    int length = 0;
    bool extended = false;

    bool operator==(const CyclicForm&) const = default;
};

// What a code carries beside its matrix; every member may be left empty.
struct CodeDescription {
    std::string name;
    std::vector<int> dataIndices;            // k distinct indices, data bit j at dataIndices[j]
    std::vector<std::string> positionNames;  // n names, by index
    std::optional<CyclicForm> cyclic;        // the polynomial the matrix was made from
    int romFieldBits = 0;  // the decoder ROM's position field, 1..8; 0 for FieldBitsFor(n)
                           // (9..11 for n >= 256, which no ROM of bytes holds)
};

class LinearCode {
public:
    // Throws CodeError when the rows are not independent, k would be 0, or the data indices are
    // not k distinct indices whose complement carries an invertible part of H.
    explicit LinearCode(ParityCheckMatrix matrix, CodeDescription description = {});

    const std::string& name() const { return name_; }
    int length() const { return matrix_.length(); }            // n
    int checkCount() const { return matrix_.checks(); }        // r
    int dimension() const { return length() - checkCount(); }  // k
    std::uint32_t syndromeCount() const { return matrix_.syndromeCount(); }

    const ParityCheckMatrix& matrix() const { return matrix_; }
    Word parityRow(int row) const { return rows_[row - 1]; }  // rows 1..r
    const std::vector<Word>& parityRows() const { return rows_; }

    // generator()[j] is the code block of data bit j alone.
    const std::vector<Word>& generator() const { return generator_; }
    const std::vector<int>& dataIndices() const { return dataIndices_; }
    const Word& dataMask() const { return dataMask_; }
    bool isData(int index) const { return dataMask_.test(index); }

    const std::string& nameOfIndex(int index) const { return names_[index]; }
    const std::string& nameOfPosition(int position) const {
        return names_[IndexOfPosition(length(), position)];
    }

    const std::optional<CyclicForm>& cyclic() const { return cyclic_; }

    // The width of the position field its decoder ROM is read through (decoder_rom.h): every
    // position readable, unless the code's hardware says otherwise, as the bench's does.
    int romFieldBits() const { return romFieldBits_; }

    const SyndromeTables& syndromeTables() const { return syndromes_; }
    std::uint32_t syndromeOf(const Word& word) const { return syndromes_.Of(word); }
    bool isCodeword(const Word& word) const { return syndromeOf(word) == 0; }

    // The code block of the data word whose bit j is data bit j (bits k..127 ignored).
    Word Encode(const Word& data) const;

    // A word with syndrome s (below 2^r), nonzero only at check positions: a representative of
    // the coset of s, for building a decoder's table syndrome by syndrome.
    Word WordOfSyndrome(std::uint32_t s) const {
        Word word;
        for (std::size_t b = 0; b < wordOfSyndromeByte_.size(); ++b)
            word ^= wordOfSyndromeByte_[b][s >> (8 * b) & 0xFFu];
        return word;
    }

private:
    ParityCheckMatrix matrix_;
    SyndromeTables syndromes_;
    std::string name_;
    std::vector<Word> rows_;
    std::vector<Word> generator_;
    std::vector<int> dataIndices_;
    Word dataMask_;
    std::vector<std::string> names_;
    std::optional<CyclicForm> cyclic_;
    int romFieldBits_ = 0;
    std::vector<std::array<Word, 256>> wordOfSyndromeByte_;  // [byte of s][its value]
};

}  // namespace linearcode
