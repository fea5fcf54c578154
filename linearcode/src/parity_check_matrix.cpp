// The matrix's checks of its sizes, its rows and their text, and the syndrome tables.
#include "linearcode/parity_check_matrix.h"

#include <string>
#include <utility>

#include "linearcode/code_error.h"

namespace linearcode {

static void RequireSizes(int length, int checks) {
    if (length < 1 || length > kMaxLength) {
        throw CodeError("a code of length " + std::to_string(length) + " is not in 1.." +
                        std::to_string(kMaxLength));
    }
    if (checks < 1 || checks > kMaxChecks) {
        throw CodeError(std::to_string(checks) + " check rows are not in 1.." +
                        std::to_string(kMaxChecks));
    }
}

ParityCheckMatrix::ParityCheckMatrix(int checks, std::vector<std::uint32_t> columns)
    : checks_(checks), columns_(std::move(columns)) {
    RequireSizes(static_cast<int>(columns_.size()), checks_);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i] >> checks_ != 0) {
            throw CodeError("column of index " + std::to_string(i) + " has more than " +
                            std::to_string(checks_) + " rows");
        }
    }
}

void ParityCheckMatrix::setColumn(int index, std::uint32_t value) {
    if (value >> checks_ != 0) {
        throw CodeError("column of index " + std::to_string(index) + " has more than " +
                        std::to_string(checks_) + " rows");
    }
    columns_.at(static_cast<std::size_t>(index)) = value;
}

Word ParityCheckMatrix::row(int row) const {
    Word word;
    const int bit = checks_ - row;
    for (int i = 0; i < length(); ++i) {
        if ((columns_[static_cast<std::size_t>(i)] >> bit & 1u) != 0) word.set(i);
    }
    return word;
}

std::vector<Word> ParityCheckMatrix::rows() const {
    std::vector<Word> all;
    all.reserve(static_cast<std::size_t>(checks_));
    for (int j = 1; j <= checks_; ++j) all.push_back(row(j));
    return all;
}

ParityCheckMatrix MatrixFromRows(int length, std::span<const Word> rows) {
    const int checks = static_cast<int>(rows.size());
    RequireSizes(length, checks);
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(length));
    for (int j = 0; j < checks; ++j) {
        if ((rows[static_cast<std::size_t>(j)] & ~Word::FirstBits(length)).any()) {
            throw CodeError("row " + std::to_string(j + 1) + " reaches beyond " +
                            std::to_string(length) + " positions");
        }
        for (int i = 0; i < length; ++i) {
            if (rows[static_cast<std::size_t>(j)].test(i))
                columns[static_cast<std::size_t>(i)] |= std::uint32_t{1} << (checks - 1 - j);
        }
    }
    return ParityCheckMatrix(checks, std::move(columns));
}

ParityCheckMatrix MatrixFromRowTexts(std::span<const std::string> lines) {
    if (lines.empty()) throw CodeError("a parity-check matrix needs at least one row");
    const std::size_t length = lines.front().size();
    RequireSizes(static_cast<int>(length), static_cast<int>(lines.size()));
    std::vector<Word> rows;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const std::string& line = lines[j];
        if (line.size() != length) {
            throw CodeError("row " + std::to_string(j + 1) + " has " + std::to_string(line.size()) +
                            " binary digits where " + std::to_string(length) + " are needed");
        }
        // The first digit is position 1, index n - 1.
        Word row;
        for (std::size_t c = 0; c < length; ++c) {
            if (line[c] == '1') {
                row.set(static_cast<int>(length - 1 - c));
            } else if (line[c] != '0') {
                throw CodeError("row " + std::to_string(j + 1) + ", column " +
                                std::to_string(c + 1) + " is not a binary digit");
            }
        }
        rows.push_back(row);
    }
    return MatrixFromRows(static_cast<int>(length), rows);
}

std::string RowText(const ParityCheckMatrix& matrix, int row) {
    const Word bits = matrix.row(row);
    const int n = matrix.length();
    std::string text(static_cast<std::size_t>(n), '0');
    for (int c = 0; c < n; ++c) {
        if (bits.test(n - 1 - c)) text[static_cast<std::size_t>(c)] = '1';
    }
    return text;
}

template <class Entry, int kBytes>
void ByteSyndromeTables<Entry, kBytes>::ThrowTooLong(int length, int most) {
    throw CodeError("byte syndrome tables of " + std::to_string(most) + " positions for " +
                    std::to_string(length));
}

template class ByteSyndromeTables<std::uint32_t, kMaxLength / 8>;
template class ByteSyndromeTables<std::uint16_t, 4>;

}  // namespace linearcode
