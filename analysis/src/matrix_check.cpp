// Findings on a matrix: its rank and kernel, its columns, syndrome clashes and ROM entries
// holding position 32.
#include "analysis/matrix_check.h"

#include <algorithm>
#include <map>

#include "linearcode/gf2.h"

namespace analysis {
namespace {

// The rank of the 11-bit columns, by the project's one GF(2) rank.
int RankOf(const std::vector<unsigned>& columns) {
    // Each column becomes one vector; the rank is the same whether a matrix is taken by columns or
    // by rows.
    std::vector<linearcode::Word> vectors;
    vectors.reserve(columns.size());
    for (const unsigned column : columns) vectors.push_back(linearcode::Word::FromUint32(column));
    return linearcode::Rank(vectors);
}

}  // namespace

MatrixCheck CheckMatrix(const DecoderPair& pair) {
    MatrixCheck check;
    std::array<unsigned, kPositions + 1> column{};  // column[a], a = 1..32
    std::vector<unsigned> columns;
    for (int a = 1; a <= kPositions; ++a) {
        // The syndrome of a single set bit is that bit's column of the matrix.
        column[a] = SyndromeOf(pair.underTest, BitOfPosition(a));
        columns.push_back(column[a]);
    }
    check.rank = RankOf(columns);

    const auto basis = CodeBlockBasis();
    // Testing the basis is enough: syndromes are linear, so if every basis block gives 0, every
    // code block does.
    for (int i = 0; i < blockcode::kDataBits; ++i) {
        if (SyndromeOf(pair.underTest, basis[i]) != 0)
            check.dataBitsNotInKernel.push_back(blockcode::PositionOfIndex(i));
    }

    std::map<unsigned, std::vector<int>> positionsOfValue;
    for (int a = kPositions; a >= 1; --a) positionsOfValue[column[a]].push_back(a);
    std::array<bool, kPositions + 1> badColumn{};
    for (const auto& [value, positions] : positionsOfValue) {
        // A column is good when it is nonzero and held by one position; a zero column is bad even
        // when alone.
        if (value != 0 && positions.size() == 1) continue;
        for (const int a : positions) badColumn[a] = true;
        if (value == 0) {
            check.zeroColumns = positions;
        } else {
            check.repeatedColumns.push_back({value, positions});
        }
    }

    std::map<unsigned, std::vector<CodeWord>> patternsOfSyndrome;
    for (int p = kPositions; p >= 1; --p) {
        // Good columns are distinct, so single errors never clash among themselves, only with
        // pairs.
        if (!badColumn[p]) patternsOfSyndrome[column[p]].push_back(BitOfPosition(p));
    }
    for (int p = kPositions; p >= 1; --p) {
        for (int q = p - 1; q >= 1; --q) {
            if (badColumn[p] || badColumn[q]) {
                // Counted, not listed: with a zero column at p, the pair's syndrome is just column
                // q, a clash already explained by the column.
                ++check.pairsWithBadColumns;
            } else {
                // Columns 5 and 6 give syndrome 3, clashing with a single error whose column is 3.
                patternsOfSyndrome[column[p] ^ column[q]].push_back(BitOfPosition(p) |
                                                                    BitOfPosition(q));
            }
        }
    }
    for (const auto& [s, patterns] : patternsOfSyndrome) {
        if (patterns.size() > 1)
            check.clashes.push_back({s, patterns, pair.rom.decRomA[s], pair.rom.decRomB[s]});
    }

    for (unsigned s = 1; s < kSyndromeCount; ++s) {
        const std::uint8_t a = pair.rom.decRomA[s];
        const std::uint8_t b = pair.rom.decRomB[s];
        // One entry of the two with a bit outside the position field is enough to list the
        // syndrome.
        if ((a | b) & ~matrixdecoder::kPositionField) check.position32Entries.push_back({s, a, b});
    }
    return check;
}

}  // namespace analysis
