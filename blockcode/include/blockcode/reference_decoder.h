// The trusted reference decoder, against which the decoder under test is compared.
//
// It works on a CodeWord: eleven fixed check masks give an 11-bit syndrome (first mask = bit 10),
// and the syndrome is looked up among the 32 column syndromes (one error) and then among their
// 496 pair XORs (two errors). It does not use the parity-check matrix file.
#pragma once

#include <array>
#include <cstdint>

#include "blockcode/bit_strings.h"
#include "blockcode/syndrome_table.h"

namespace blockcode {

// Check masks in syndrome-bit order: RefCheckMasks[0] gives syndrome bit 10.
inline constexpr std::array<CodeWord, kCheckRows> RefCheckMasks = {
    0x00357929, 0x005F8B7B, 0x008A6FDF, 0x0114DFBE, 0x021CC655, 0x040CF583,
    0x0819EB06, 0x1006AF25, 0x200D5E4A, 0x401ABC94, 0x801328E7,
};

// RefColumnSyndromes[i - 1] is the syndrome of an error in CodeWord bit i - 1, i = 1..32.
// Entries 1..21 are the data bits' check patterns, 22..32 the identity of the check bits.
inline constexpr std::array<std::uint16_t, kPositions> RefColumnSyndromes = {
    0x769, 0x3B5, 0x1DB, 0x784, 0x3C2, 0x689, 0x345, 0x1A3,  //
    0x7B8, 0x3DC, 0x1EE, 0x79F, 0x4A6, 0x53B, 0x5F4, 0x2FA,  //
    0x615, 0x30B, 0x6EC, 0x376, 0x6D3, 0x400, 0x200, 0x100,  //
    0x080, 0x040, 0x020, 0x010, 0x008, 0x004, 0x002, 0x001,
};

// Result codes of ReferenceDecode.
enum RefResult : std::uint16_t {
    kRefNoError = 0,
    kRefOneCorrected = 1,
    kRefTwoCorrected = 2,
    kRefUncorrectable = 3,  // errors detected, word left as received
};

// Sum modulo 2 of the 32 bits.
int Parity32(CodeWord x);

namespace detail {

// The decoder's outcome depends on the received word only through its 11-bit syndrome: the
// syndrome picks the result code and the bits to toggle. So the syndrome is computed a byte at
// a time (SyndromeTable), and one 2048-entry table holds every syndrome's outcome: the core's
// bounded-distance decoder of bch-32-21 (linearcode::BuildBoundedDistanceDecoder, t = 2), whose
// entries are the search the decoder is defined by (the 32 column syndromes give result 1, and
// only syndromes that match no column are looked up among the 496 pair XORs, result 2; all others
// are 3), compiled on first use into the packing below.
//
// An outcome packs the result code (bits 12-13) and up to two word bits to toggle, each as a
// 5-bit bit number with a flag above it (bits 0-4 and 5, bits 6-10 and 11).
using Outcomes = std::array<std::uint16_t, kSyndromeCount>;
Outcomes CompileOutcomes();

inline const Outcomes& ReferenceOutcomes() {
    static const Outcomes outcomes = CompileOutcomes();
    return outcomes;
}

inline constexpr SyndromeTable kReferenceSyndromes{RefColumnSyndromes};

}  // namespace detail

// Corrects the word in place; returns 0, 1, 2 or 3 (see RefResult). Defined here so that a
// caller decoding many words gets it inlined.
inline std::uint16_t ReferenceDecode(CodeWord& word) {
    const unsigned outcome =
        detail::ReferenceOutcomes()[detail::kReferenceSyndromes.SyndromeOf(word)];
    word ^= (CodeWord{outcome >> 5 & 1u} << (outcome & 31u)) ^
            (CodeWord{outcome >> 11 & 1u} << (outcome >> 6 & 31u));
    return static_cast<std::uint16_t>(outcome >> 12);
}

}  // namespace blockcode
