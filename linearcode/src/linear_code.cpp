// The code's validation, its generator basis, data positions, names and coset representatives.
#include "linearcode/linear_code.h"

#include <string>
#include <utility>

#include "linearcode/code_error.h"
#include "linearcode/gf2.h"

namespace linearcode {

// The indices in which to seek the pivots of H, which become the check positions: the
// complement of the given data indices, or every index from position 1 upwards.
static std::vector<int> PivotOrder(int length, const std::vector<int>& dataIndices) {
    std::vector<int> order;
    Word data;
    for (const int i : dataIndices) data.set(i);
    for (int i = length - 1; i >= 0; --i) {
        if (!data.test(i)) order.push_back(i);
    }
    return order;
}

static void RequireDataIndices(const std::vector<int>& indices, int length, int dimension) {
    if (static_cast<int>(indices.size()) != dimension) {
        throw CodeError(std::to_string(indices.size()) + " data positions given for a code with " +
                        std::to_string(dimension) + " data bits");
    }
    Word seen;
    for (const int i : indices) {
        if (i < 0 || i >= length) {
            throw CodeError("data index " + std::to_string(i) + " is not in 0.." +
                            std::to_string(length - 1));
        }
        if (seen.test(i)) throw CodeError("data index " + std::to_string(i) + " is given twice");
        seen.set(i);
    }
}

// "d7", "c2": a letter and a number, built without the operator+ of a literal and a temporary,
// which GCC 12 misreads as an overlapping copy (GCC bug 105651).
static std::string Numbered(char letter, std::size_t number) {
    std::string name(1, letter);
    name += std::to_string(number);
    return name;
}

static std::vector<std::string> DefaultNames(int length, const Word& data,
                                             const std::vector<int>& dataIndices,
                                             const std::optional<CyclicForm>& cyclic) {
    std::vector<std::string> names(static_cast<std::size_t>(length));
    for (std::size_t j = 0; j < dataIndices.size(); ++j)
        names[static_cast<std::size_t>(dataIndices[j])] = Numbered('d', j);
    std::size_t check = 0;
    for (int i = 0; i < length; ++i) {
        if (data.test(i)) continue;
        names[static_cast<std::size_t>(i)] =
            cyclic && cyclic->extended && i == cyclic->length ? "p" : Numbered('c', check++);
    }
    return names;
}

// unitWords[b]: the word on the check indices whose syndrome is 2^b, for b = 0..r-1. Gauss-Jordan
// on the r check columns as r-bit values, each value carrying the sum of check indices it stands
// for; the reduction ends with value 2^(r-1-row) in row `row`, as the check columns have rank r.
static std::vector<Word> UnitSyndromeWords(const ParityCheckMatrix& matrix,
                                           const std::vector<int>& checkIndices) {
    const int r = matrix.checks();
    std::vector<std::uint32_t> value;
    std::vector<Word> sum;
    for (const int i : checkIndices) {
        value.push_back(matrix.column(i));
        sum.push_back(Word::Bit(i));
    }
    for (std::size_t row = 0; row < value.size(); ++row) {
        const int bit = r - 1 - static_cast<int>(row);
        std::size_t pivot = row;
        while ((value[pivot] >> bit & 1u) == 0) ++pivot;
        std::swap(value[pivot], value[row]);
        std::swap(sum[pivot], sum[row]);
        for (std::size_t j = 0; j < value.size(); ++j) {
            if (j != row && (value[j] >> bit & 1u) != 0) {
                value[j] ^= value[row];
                sum[j] ^= sum[row];
            }
        }
    }
    std::vector<Word> unitWords(value.size());
    for (std::size_t row = 0; row < value.size(); ++row)
        unitWords[value.size() - 1 - row] = sum[row];
    return unitWords;
}

LinearCode::LinearCode(ParityCheckMatrix matrix, CodeDescription description)
    : matrix_(std::move(matrix)),
      syndromes_(matrix_),
      name_(std::move(description.name)),
      rows_(matrix_.rows()),
      cyclic_(description.cyclic) {
    const int n = length();
    const int r = checkCount();
    if (r >= n) {
        throw CodeError(std::to_string(r) + " check rows leave no data bit in " +
                        std::to_string(n) + " positions");
    }
    const int rank = Rank(rows_);
    if (rank < r) {
        throw CodeError("the " + std::to_string(r) + " rows of the parity-check matrix are not " +
                        "independent: their rank is " + std::to_string(rank));
    }
    const bool dataGiven = !description.dataIndices.empty();
    if (dataGiven) RequireDataIndices(description.dataIndices, n, dimension());

    const EchelonForm form = ReduceRows(rows_, PivotOrder(n, description.dataIndices));
    if (static_cast<int>(form.pivots.size()) < r) {
        throw CodeError("the data positions given leave check positions whose columns have rank " +
                        std::to_string(form.pivots.size()) + ", not " + std::to_string(r));
    }
    Word checks;
    for (const int p : form.pivots) checks.set(p);
    if (dataGiven) {
        dataIndices_ = std::move(description.dataIndices);
    } else {
        for (int i = 0; i < n; ++i) {
            if (!checks.test(i)) dataIndices_.push_back(i);
        }
    }
    for (const int i : dataIndices_) {
        dataMask_.set(i);
        generator_.push_back(KernelVectorOfFreeColumn(form, i));
    }

    if (description.positionNames.empty()) {
        names_ = DefaultNames(n, dataMask_, dataIndices_, cyclic_);
    } else if (static_cast<int>(description.positionNames.size()) != n) {
        throw CodeError(std::to_string(description.positionNames.size()) +
                        " position names given for " + std::to_string(n) + " positions");
    } else {
        names_ = std::move(description.positionNames);
    }
    // A field beyond the ROM's 8-bit entries is kept (a code of n >= 256 needs 9 bits or more):
    // the ROM build refuses it, naming the limit, while the code serves every other decoder.
    romFieldBits_ = description.romFieldBits == 0 ? FieldBitsFor(n) : description.romFieldBits;
    if (romFieldBits_ < 1 || (description.romFieldBits != 0 && romFieldBits_ > 8)) {
        throw CodeError("a ROM position field of " + std::to_string(romFieldBits_) +
                        " bits is not in 1..8");
    }
    if (name_.empty()) name_ = "linear-" + std::to_string(n) + "-" + std::to_string(dimension());

    const std::vector<Word> unitWords = UnitSyndromeWords(matrix_, form.pivots);
    wordOfSyndromeByte_.resize(static_cast<std::size_t>((r + 7) / 8));
    for (std::size_t b = 0; b < wordOfSyndromeByte_.size(); ++b) {
        auto& table = wordOfSyndromeByte_[b];
        for (unsigned v = 1; v < 256; ++v) {
            const int bit = static_cast<int>(8 * b) + std::countr_zero(v);
            table[v] =
                table[v & (v - 1)] ^ (bit < r ? unitWords[static_cast<std::size_t>(bit)] : Word{});
        }
    }
}

Word LinearCode::Encode(const Word& data) const {
    Word block;
    for (std::size_t j = 0; j < generator_.size(); ++j) {
        if (data.test(static_cast<int>(j))) block ^= generator_[j];
    }
    return block;
}

}  // namespace linearcode
