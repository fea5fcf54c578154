// What a parity-check matrix is, seen from the decoder it will build: whether it checks the
// code at all, which single and double errors it cannot tell apart, and which ROM entries the
// decoder's position field cannot carry. One check for every code (CheckCodeMatrix); the bench's
// (32,21) findings (CheckMatrix) are the same check of the bench's code, in the bench's terms.
//
// The matrix checks the code when every code block has syndrome 0 under it (enough to test the
// code blocks of the k single data bits, which span the code) and its rank is r: then its
// kernel, of dimension n - r = k, is the code itself.
//
// Column findings: zero columns (a single error there has syndrome 0 and goes unseen) and groups
// of equal columns (the ROM keeps the highest position of a group, so a single error elsewhere
// in it is corrected at the wrong position). Clashes, where the ROM corrects two errors: a
// syndrome shared by several single or double errors, of which the ROM corrects one. Double
// errors with a zero or repeated column clash because of that column and are counted, not listed.
// Entries: the positions the field reads as 0, and the nonzero syndromes whose entries hold bits
// beyond the field (for the bench, position 32 in its 5-bit field).
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/syndrome_decoders.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/linear_code.h"
#include "linearcode/parity_check_matrix.h"
#include "linearcode/word.h"

namespace analysis {

// Positions are the code's, n at the left; every list of positions is highest first.
struct MatrixCheck {
    struct ColumnGroup {
        std::uint32_t column = 0;
        std::vector<int> positions;
        bool operator==(const ColumnGroup&) const = default;
    };
    struct Clash {
        std::uint32_t syndrome = 0;
        std::vector<linearcode::Word> patterns;  // single errors first, then double errors
        std::vector<std::uint8_t> entries;       // what each table stores there
        bool operator==(const Clash&) const = default;
    };
    struct Unreadable {
        int position = 0;
        std::vector<int> entries;  // of each table, the entries holding it
        bool operator==(const Unreadable&) const = default;
    };
    struct Entries {
        std::uint32_t syndrome = 0;
        std::vector<std::uint8_t> entries;  // of each table
        bool operator==(const Entries&) const = default;
    };

    int checks = 0;  // r
    int rank = 0;
    std::vector<int> dataBitsNotInKernel;  // the data positions whose code block is not checked
    std::vector<int> zeroColumns;
    std::vector<ColumnGroup> repeatedColumns;  // by column value
    bool pairsChecked = false;                 // the ROM has two tables or more
    std::vector<Clash> clashes;                // by syndrome
    int pairsWithBadColumns = 0;               // double errors left out of the clashes
    int otherPairs = 0;
    int fieldBits = 0;
    std::vector<Unreadable> unreadable;          // the positions the field reads as 0
    std::vector<Entries> entriesBeyondTheField;  // nonzero syndromes, by syndrome (the bench's: 32)

    bool checksTheCode() const { return rank == checks && dataBitsNotInKernel.empty(); }
    bool operator==(const MatrixCheck&) const = default;
};

// The matrix's findings for the code, with the ROM built from it (or brought in its place); the
// ROM's entries are scanned on `threads` workers (workers.h), the same findings for any number.
MatrixCheck CheckCodeMatrix(const linearcode::LinearCode& code,
                            const linearcode::ParityCheckMatrix& matrix,
                            const linearcode::DecoderRom& rom, unsigned threads = 1);

// The bench's findings: the check of the bench's code (bch-32-21, data at positions 32 to 12) on
// the pair's matrix, the syndromes of its decoder under test, and its ROM read through 5 bits.
MatrixCheck CheckMatrix(const DecoderPair& pair, unsigned threads = 1);

}  // namespace analysis
