// Literal, obviously-right versions of the encoder and the reference decoder, written as the
// hardware designer states them, loop for loop. The fast library code is checked against these,
// and the benchmarks measure them beside it.
#pragma once

#include <bit>

#include "blockcode/reference_decoder.h"

namespace literal {

using blockcode::CodeBits;

// The encoder's check equations as the designer tabulates them: check entry 21 + row is the sum
// modulo 2 of the listed data entries (the last row is the parity bit); -1 ends a row.
inline void EncodeBCH(CodeBits& bits) {
    static constexpr int kCheckEquations[11][16] = {
        {0, 3, 5, 8, 11, 12, 13, 14, 16, 18, 20, -1},              // entry 21
        {0, 1, 3, 4, 5, 6, 8, 9, 11, 15, 16, 17, 18, 19, 20, -1},  // entry 22
        {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14, 17, 19, -1},   // entry 23
        {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 14, 15, 18, 20, -1},  // entry 24
        {0, 2, 4, 6, 9, 10, 14, 15, 18, 19, 20, -1},               // entry 25
        {0, 1, 7, 8, 10, 12, 13, 14, 15, 18, 19, -1},              // entry 26
        {1, 2, 8, 9, 11, 13, 14, 15, 16, 19, 20, -1},              // entry 27
        {0, 2, 5, 8, 9, 10, 11, 13, 15, 17, 18, -1},               // entry 28
        {1, 3, 6, 9, 10, 11, 12, 14, 16, 18, 19, -1},              // entry 29
        {2, 4, 7, 10, 11, 12, 13, 15, 17, 19, 20, -1},             // entry 30
        {0, 1, 2, 5, 6, 7, 11, 13, 16, 17, 20, -1},                // entry 31
    };
    for (int row = 0; row < 11; ++row) {
        int sum = 0;
        for (int e = 0; kCheckEquations[row][e] >= 0; ++e) sum += bits[kCheckEquations[row][e]];
        bits[21 + row] = static_cast<std::uint8_t>(sum % 2);
    }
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
                if (s ==
                    static_cast<unsigned>(RefColumnSyndromes[i - 1] ^ RefColumnSyndromes[j - 1])) {
                    word ^= (1u << (i - 1)) | (1u << (j - 1));
                    result = 2;
                }
            }
        }
    }
    return result;
}

}  // namespace literal
