// The trusted reference decoder, against which the decoder under test is compared.
//
// It works on a CodeWord: eleven fixed check masks give an 11-bit syndrome (first mask = bit 10),
// and the syndrome is looked up among the 32 column syndromes (one error) and then among their
// 496 pair XORs (two errors). It does not use the parity-check matrix file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "blockcode/bit_strings.h"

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

// Corrects the word in place; returns 0, 1, 2 or 3 (see RefResult).
std::uint16_t ReferenceDecode(CodeWord& word);

struct DecodeTexts {
    std::string countText;   // decimal result
    std::string outputText;  // the (possibly corrected) block, always 32 characters

    bool operator==(const DecodeTexts&) const = default;
};

// The reference decode button: decodes the first 32 characters of the received text.
DecodeTexts ReferenceDecodeAction(std::string_view receivedText);

}  // namespace blockcode
