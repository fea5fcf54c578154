// Gauss-Jordan elimination over GF(2) and what follows from it.
#include "linearcode/gf2.h"

#include <bit>
#include <numeric>
#include <utility>

namespace linearcode {

EchelonForm ReduceRows(std::span<const Word> rows, std::span<const int> columnOrder) {
    EchelonForm form;
    std::vector<Word> m(rows.begin(), rows.end());
    std::size_t rank = 0;
    for (const int column : columnOrder) {
        if (rank == m.size()) break;
        std::size_t pivot = rank;
        while (pivot < m.size() && !m[pivot].test(column)) ++pivot;
        if (pivot == m.size()) continue;
        std::swap(m[rank], m[pivot]);
        for (std::size_t j = 0; j < m.size(); ++j) {
            if (j != rank && m[j].test(column)) m[j] ^= m[rank];
        }
        form.pivots.push_back(column);
        ++rank;
    }
    m.resize(rank);
    form.rows = std::move(m);
    return form;
}

static std::vector<int> ColumnsInOrder(int length) {
    std::vector<int> order(static_cast<std::size_t>(length));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

int Rank(std::span<const Word> vectors) {
    return static_cast<int>(ReduceRows(vectors, ColumnsInOrder(kMaxLength)).rows.size());
}

bool InSpan(std::span<const Word> vectors, const Word& v) {
    std::vector<Word> extended(vectors.begin(), vectors.end());
    extended.push_back(v);
    return Rank(extended) == Rank(vectors);
}

Word KernelVectorOfFreeColumn(const EchelonForm& form, int column) {
    // Row j reads x[pivot j] + (its entry at `column`) * x[column] = 0: the pivot takes the entry.
    Word x = Word::Bit(column);
    for (std::size_t j = 0; j < form.rows.size(); ++j) {
        if (form.rows[j].test(column)) x.set(form.pivots[j]);
    }
    return x;
}

std::vector<Word> KernelBasis(std::span<const Word> rows, int length) {
    const EchelonForm form = ReduceRows(rows, ColumnsInOrder(length));
    Word pivots;
    for (const int p : form.pivots) pivots.set(p);
    std::vector<Word> basis;
    for (int column = 0; column < length; ++column) {
        if (!pivots.test(column)) basis.push_back(KernelVectorOfFreeColumn(form, column));
    }
    return basis;
}

bool NarrowSpan::Add(std::uint32_t v) {
    const std::uint32_t added = v;
    std::uint32_t sum = 0;  // of the vectors added before, reducing v
    while (v != 0) {
        const auto top = static_cast<std::size_t>(31 - std::countl_zero(v));
        if (pivot_[top] == 0) {
            pivot_[top] = v;
            sumOf_[top] = sum ^ std::uint32_t{1} << dimension_;
            added_.push_back(added);
            ++dimension_;
            return true;
        }
        v ^= pivot_[top];
        sum ^= sumOf_[top];
    }
    return false;
}

std::optional<std::uint32_t> NarrowSpan::CombinationOf(std::uint32_t v) const {
    std::uint32_t sum = 0;
    while (v != 0) {
        const auto top = static_cast<std::size_t>(31 - std::countl_zero(v));
        if (pivot_[top] == 0) return std::nullopt;
        v ^= pivot_[top];
        sum ^= sumOf_[top];
    }
    return sum;
}

std::uint32_t NarrowSpan::Reduce(std::uint32_t v) const {
    for (int b = 31; b >= 0; --b) {
        if ((v >> b & 1u) != 0) v ^= pivot_[static_cast<std::size_t>(b)];
    }
    return v;
}

std::vector<std::uint32_t> NarrowSpan::Basis() const {
    std::vector<std::uint32_t> basis;
    for (const std::uint32_t v : pivot_) {
        if (v != 0) basis.push_back(v);
    }
    return basis;
}

std::vector<std::uint32_t> NarrowSpan::Elements() const {
    std::vector<std::uint32_t> elements{0};
    elements.reserve(std::size_t{1} << dimension_);
    for (const std::uint32_t v : added_) {
        const std::size_t size = elements.size();
        for (std::size_t i = 0; i < size; ++i) elements.push_back(elements[i] ^ v);
    }
    return elements;
}

}  // namespace linearcode
