// Linear algebra over GF(2) on Words: the rank of a set of vectors, whether a vector lies in
// their span, and a basis of the kernel of a matrix given by its rows. The project's one
// implementation of each; a caller with narrower vectors (the bench's 11-bit columns) widens
// them with Word::FromUint32.
//
// Everything rests on Gauss-Jordan elimination (ReduceRows): a pivot is sought in the columns in
// the order the caller gives, each pivot row is XORed into every other row holding a 1 in its
// column, so the result is the reduced row echelon form for that column order. The order decides
// which columns become pivots, and so which coordinates a kernel basis is systematic on: the
// free (non-pivot) columns.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "linearcode/word.h"

namespace linearcode {

struct EchelonForm {
    std::vector<Word> rows;   // independent rows; rows[j] has a 1 at pivots[j], no other row does
    std::vector<int> pivots;  // in the order they were found
};

// The reduced row echelon form of the rows, pivots sought in columnOrder (indices 0..127). Rows
// that reduce to zero are dropped, so rows.size() is the rank within those columns.
EchelonForm ReduceRows(std::span<const Word> rows, std::span<const int> columnOrder);

// The rank of the vectors over GF(2).
int Rank(std::span<const Word> vectors);

// Whether v is a sum of some of the vectors (the zero word always is).
bool InSpan(std::span<const Word> vectors, const Word& v);

// The kernel vector of a reduced form that has a 1 at the free column `column`, a 0 at every
// other free column, and at each pivot the sum that makes every row's product zero.
Word KernelVectorOfFreeColumn(const EchelonForm& form, int column);

// A basis of { x of `length` bits : row . x = 0 for every row }, one vector per free column of
// the form reduced in the order 0..length-1, lowest free column first.
std::vector<Word> KernelBasis(std::span<const Word> rows, int length);

// The span of vectors of up to 32 bits (syndromes, the keys of pairs of syndromes), for the
// analyses that enumerate it or reduce modulo it. The basis has one vector per leading bit;
// reducing v clears, from the top bit down, every bit that leads a basis vector, which gives the
// same value for exactly the vectors that differ by an element of the span.
class NarrowSpan {
public:
    // Adds v to the spanning vectors; returns whether it was outside their span.
    bool Add(std::uint32_t v);

    int dimension() const { return dimension_; }
    // Whether bit b leads a basis vector.
    bool leads(int b) const { return pivot_[static_cast<std::size_t>(b)] != 0; }
    std::uint32_t Reduce(std::uint32_t v) const;
    // Which of the vectors that enlarged the span sum to v, bit k standing for the k-th of them in
    // the order they were added: the one such set, they being independent; none when v lies
    // outside the span.
    std::optional<std::uint32_t> CombinationOf(std::uint32_t v) const;
    // The basis, lowest leading bit first.
    std::vector<std::uint32_t> Basis() const;
    // Every element of the span, each once: 0, then for each vector that enlarged the span, in the
    // order they were added, the list so far shifted by it.
    std::vector<std::uint32_t> Elements() const;

private:
    std::array<std::uint32_t, 32> pivot_{};  // pivot_[b]: the basis vector whose top bit is b
    std::array<std::uint32_t, 32> sumOf_{};  // the vectors added that sum to pivot_[b], as above
    std::vector<std::uint32_t> added_;       // the vectors that enlarged the span, as added
    int dimension_ = 0;
};

}  // namespace linearcode
