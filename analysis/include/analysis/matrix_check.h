// What a parity-check matrix is, seen from the decoder it will build: whether it checks the
// reference code at all, which single and double errors it cannot tell apart, and which ROM
// entries the decoder's 5-bit position field cannot carry.
//
// The matrix checks the (32,21) code when every code block has syndrome 0 under it (enough to
// test the 21 single-data-bit code blocks, which span the code) and its rank is 11: then its
// kernel, of dimension 32 - 11 = 21, is the code itself.
//
// Column findings: zero columns (a single error there has syndrome 0 and goes unseen) and groups
// of equal columns (the ROM keeps the highest position of a group, so a single error elsewhere
// in it is corrected at the wrong position). Clashes: a syndrome shared by several single or
// double errors, of which the ROM corrects one. Double errors with a zero or repeated column
// clash because of that column and are counted, not listed.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/syndrome_decoders.h"

namespace analysis {

struct ColumnGroup {
    unsigned value = 0;
    std::vector<int> positions;  // highest first
};

struct SyndromeClash {
    unsigned syndrome = 0;
    std::vector<CodeWord> patterns;  // single errors first, then double errors, window order
    std::uint8_t romA = 0;           // what the ROM stores there, before the 5-bit field
    std::uint8_t romB = 0;
};

struct RomEntry {
    unsigned syndrome = 0;
    std::uint8_t romA = 0;
    std::uint8_t romB = 0;
};

struct MatrixCheck {
    int rank = 0;
    std::vector<int>
        dataBitsNotInKernel;  // data positions (32..12) whose code block has a nonzero syndrome
    std::vector<int> zeroColumns;  // highest first
    std::vector<ColumnGroup> repeatedColumns;
    std::vector<SyndromeClash> clashes;
    int pairsWithBadColumns = 0;  // double errors left out of the clashes
    std::vector<RomEntry>
        position32Entries;  // nonzero syndromes whose DecROM_A or DecROM_B holds 32

    bool checksTheCode() const { return rank == kCheckRows && dataBitsNotInKernel.empty(); }
};

MatrixCheck CheckMatrix(const DecoderPair& pair);

}  // namespace analysis
