// Literal, obviously-right versions of the decoder algorithms, written as the hardware designer
// states them, loop for loop. The fast library code is checked against these, and the
// benchmarks measure them beside it.
#pragma once

#include <bit>
#include <functional>

#include "blockcode/reference_decoder.h"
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
inline RomDecodeResult RomDecode(const ParityMatrix& matrix, const DecoderRom& rom, CodeBits& bits) {
    int s = 0;
    for (int r = 1; r <= 11; ++r) {
        int sum = 0;
        for (int a = 1; a <= 32; ++a) sum += matrix.at(r, a) * bits[32 - a];
        s += (sum % 2) << (11 - r);
    }
    if (s == 0) return {0, false};
    RomDecodeResult result{0, true};
    for (const int entry : {rom.decRomA[s] & 0x1F, rom.decRomB[s] & 0x1F}) {
        if (entry != 0) {
            ++result.count;
            bits[32 - entry] = bits[32 - entry] == 0 ? 1 : 0;
        }
    }
    return result;
}

// The reference decoder's exhaustive search.
inline std::uint16_t ReferenceDecode(blockcode::CodeWord& word) {
    using blockcode::RefColumnSyndromes;
    unsigned s = 0;
    for (const auto mask : blockcode::RefCheckMasks) s = 2 * s + (std::popcount(word & mask) & 1);
    if (s == 0) return 0;
    std::uint16_t result = 3;
    for (int i = 1; i <= 32; ++i) {
        if (s == RefColumnSyndromes[i - 1]) {
            word ^= 1u << (i - 1);
            result = 1;
        }
    }
    if (result != 1) {
        for (int i = 1; i <= 31; ++i) {
            for (int j = i + 1; j <= 32; ++j) {
                if (s == static_cast<unsigned>(RefColumnSyndromes[i - 1] ^ RefColumnSyndromes[j - 1])) {
                    word ^= (1u << (i - 1)) | (1u << (j - 1));
                    result = 2;
                }
            }
        }
    }
    return result;
}

}  // namespace literal
