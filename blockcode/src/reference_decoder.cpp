// The reference decoder, table-driven.
//
// The decoder's outcome depends on the received word only through its 11-bit syndrome: the
// syndrome picks the result code and the bits to toggle. So the syndrome is computed a byte at
// a time (the XOR of the column syndromes of the byte's ones, four 256-entry tables), and one
// 2048-entry table, filled at compile time, holds every syndrome's outcome.
//
// The outcome table follows the search the decoder is defined by: the 32 column syndromes
// give result 1, and only syndromes that match no column are looked up among the 496 pair XORs
// (result 2); all others are 3. The 32 columns are distinct and no two pairs share an XOR, so no
// entry is claimed twice.
#include "blockcode/reference_decoder.h"

#include <bit>

#include "blockcode/bit_strings.h"

namespace blockcode {
namespace {

constexpr int kSyndromes = 1 << kCheckRows;

// kSyndromeOfByte[c][v]: the syndrome of a word whose byte c is v and all else 0.
constexpr std::array<std::array<std::uint16_t, 256>, 4> MakeSyndromeOfByte() {
    std::array<std::array<std::uint16_t, 256>, 4> table{};
    for (int c = 0; c < 4; ++c) {
        for (unsigned v = 0; v < 256; ++v) {
            for (int j = 0; j < 8; ++j) {
                if (v >> j & 1u) table[c][v] ^= RefColumnSyndromes[8 * c + j];
            }
        }
    }
    return table;
}

// An outcome packs the result code (bits 12-13) and up to two word bits to toggle, each as a
// 5-bit bit number with a flag above it (bits 0-4 and 5, bits 6-10 and 11).
constexpr std::uint16_t Outcome(unsigned result, int first = -1, int second = -1) {
    unsigned outcome = result << 12;
    if (first >= 0) outcome |= static_cast<unsigned>(first) | 1u << 5;
    if (second >= 0) outcome |= static_cast<unsigned>(second) << 6 | 1u << 11;
    return static_cast<std::uint16_t>(outcome);
}

constexpr std::array<std::uint16_t, kSyndromes> MakeOutcomes() {
    std::array<std::uint16_t, kSyndromes> table{};
    table.fill(Outcome(kRefUncorrectable));
    for (int i = 0; i < kPositions; ++i) table[RefColumnSyndromes[i]] = Outcome(kRefOneCorrected, i);
    for (int i = 0; i < kPositions - 1; ++i) {
        for (int j = i + 1; j < kPositions; ++j) {
            const unsigned s = RefColumnSyndromes[i] ^ RefColumnSyndromes[j];
            if (table[s] >> 12 != kRefOneCorrected) table[s] = Outcome(kRefTwoCorrected, i, j);
        }
    }
    table[0] = Outcome(kRefNoError);
    return table;
}

constexpr auto kSyndromeOfByte = MakeSyndromeOfByte();
constexpr auto kOutcomes = MakeOutcomes();

}  // namespace

int Parity32(CodeWord x) { return std::popcount(x) & 1; }

std::uint16_t ReferenceDecode(CodeWord& word) {
    const unsigned s = kSyndromeOfByte[0][word & 0xFF] ^ kSyndromeOfByte[1][word >> 8 & 0xFF] ^
                       kSyndromeOfByte[2][word >> 16 & 0xFF] ^ kSyndromeOfByte[3][word >> 24];
    const unsigned outcome = kOutcomes[s];
    word ^= (CodeWord{outcome >> 5 & 1u} << (outcome & 31u)) ^
            (CodeWord{outcome >> 11 & 1u} << (outcome >> 6 & 31u));
    return static_cast<std::uint16_t>(outcome >> 12);
}

DecodeTexts ReferenceDecodeAction(std::string_view receivedText) {
    CodeWord word = PackBits(BitsFromText(receivedText));
    const std::uint16_t result = ReferenceDecode(word);
    return {std::to_string(result), TextFromBits(UnpackBits(word))};
}

}  // namespace blockcode
