// The decoder under test: a table-lookup decoder whose two 2048-entry tables, DecROM_A and
// DecROM_B, are computed from the parity-check matrix. The 11-bit syndrome of a received block
// addresses both tables; each entry names a position (1..32) to toggle, or 0 for none.
//
// The ROM build follows the hardware designer's algorithm, "last match wins" included:
// for every syndrome s, A[s] is the highest column whose value is s; if there is none, (A, B) is
// the last pair (j, k), j and k running 1..32 with k != j, whose values XOR to s, so a single
// matching pair {p < q} is stored as A = q, B = p.
//
// The decoder reads only the low five bits of an entry, as the hardware's position field holds:
// a stored position 32 reads as 0 and is not corrected.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "matrixdecoder/parity_matrix.h"

namespace matrixdecoder {

struct DecoderRom {
    std::array<std::uint8_t, kSyndromeCount> decRomA{};
    std::array<std::uint8_t, kSyndromeCount> decRomB{};
};

// Called after each syndrome index s with floor(100 * s / 2048): 0..99, 2048 calls in all.
using RomProgress = std::function<void(int percent)>;

// Fills both tables from the matrix. progress may be empty.
void BuildDecoderRom(const ParityMatrix& matrix, DecoderRom& rom, const RomProgress& progress = {});

struct RomDecodeResult {
    int count = 0;         // positions toggled: 0, 1 or 2
    bool nonzero = false;  // whether the syndrome was nonzero
};

// The hardware's position field is five bits wide.
inline constexpr std::uint8_t kPositionField = 0x1F;

// Corrects the bits in place. syndrome is the scratch the computation leaves its bits in.
// Defined here so that a caller decoding many blocks gets it inlined.
inline RomDecodeResult RomDecode(const ParityMatrix& matrix, const DecoderRom& rom,
                                 SyndromeBits& syndrome, CodeBits& bits) {
    const SyndromeIndex s = matrix.syndromeOf(blockcode::PackBits(bits));
    blockcode::ScatterElevenBitsMsbFirst(s, syndrome.data());
    if (s == 0) return {0, false};

    RomDecodeResult result{0, true};
    for (const std::uint8_t entry : {rom.decRomA[s], rom.decRomB[s]}) {
        const int position = entry & kPositionField;  // a stored 32 reads as 0
        if (position != 0) {
            std::uint8_t& bit = bits[blockcode::IndexOfPosition(position)];
            bit = bit == 0 ? 1 : 0;
            ++result.count;
        }
    }
    return result;
}

struct TestDecodeTexts {
    std::string countText;                  // decimal count
    std::optional<std::string> outputText;  // corrected block; none when the syndrome was 0
};

// The test decode button: decodes the first 32 characters of the received text.
TestDecodeTexts TestDecodeAction(const ParityMatrix& matrix, const DecoderRom& rom,
                                 SyndromeBits& syndrome, std::string_view receivedText);

}  // namespace matrixdecoder
