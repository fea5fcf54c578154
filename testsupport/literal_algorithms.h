// Literal, obviously-right versions of the ROM build and the ROM decoder, written as the
// hardware designer states them, loop for loop. The fast library code is checked against these,
// and the benchmarks measure them beside it. The block code's own are in
// blockcode/tests/literal_block_code.h.
#pragma once

#include <functional>

#include "matrixdecoder/decoder_rom.h"

namespace literal {

using namespace matrixdecoder;

// The ROM build's nested loops, with the 32 column values computed once before them.
inline void BuildDecoderRom(const ParityMatrix& matrix, DecoderRom& rom,
                            const std::function<void(int)>& progress = {}) {
    int column[33] = {};
    for (int a = 1; a <= 32; ++a) column[a] = ColumnValue(matrix, a);
    for (int s = 0; s <= 2047; ++s) {
        rom.decRomA[s] = 0;
        rom.decRomB[s] = 0;
        bool found = false;
        for (int a = 1; a <= 32; ++a) {
            if (column[a] == s) {
                rom.decRomA[s] = static_cast<std::uint8_t>(a);
                rom.decRomB[s] = 0;
                found = true;
            }
        }
        if (!found) {
            for (int j = 1; j <= 32; ++j) {
                for (int k = 1; k <= 32; ++k) {
                    if (k != j && (column[k] ^ column[j]) == s) {
                        rom.decRomA[s] = static_cast<std::uint8_t>(j);
                        rom.decRomB[s] = static_cast<std::uint8_t>(k);
                    }
                }
            }
        }
        if (progress) progress(static_cast<int>(s * 0.00048828125 * 100));
    }
}

// The ROM decoder: the row-by-row syndrome, then both entries' low five bits.
inline RomDecodeResult RomDecode(const ParityMatrix& matrix, const DecoderRom& rom,
                                 CodeBits& bits) {
    int s = 0;
    for (int r = 1; r <= 11; ++r) {
        int sum = 0;
        for (int a = 1; a <= 32; ++a) sum += matrix.at(r, a) * bits[32 - a];
        s += (sum % 2) << (11 - r);
    }
    if (s == 0) return {0, false, 0};
    RomDecodeResult result{0, true, static_cast<SyndromeIndex>(s)};
    for (const int entry : {rom.decRomA[s] & 0x1F, rom.decRomB[s] & 0x1F}) {
        if (entry != 0) {
            ++result.count;
            bits[32 - entry] = bits[32 - entry] == 0 ? 1 : 0;
        }
    }
    return result;
}

}  // namespace literal
