// The codewords of a POCSAG transmission (the public paging format of ITU-R M.584) and the
// bench's blocks they are.
//
// A POCSAG codeword is a block of the bench's (32,21) code written as receivers write it: a
// 32-bit number whose most significant bit is sent first. Its first bit on air is the flag (0 an
// address, 1 a message), the next 20 its content, then the 10 BCH check bits and the even-parity
// bit. The bench's CodeWord holds the first bit on air, position 32, in its bit 0, so the two are
// each other's bit reversal.
//
// An address codeword carries the 18 high bits of a 21-bit address and 2 function bits; the 3 low
// bits of the address are the frame (0..7) of the batch it is sent in. A message codeword carries
// 20 bits of the message in the order they are sent.
#pragma once

#include <array>
#include <cstdint>

#include "blockcode/bit_strings.h"

namespace pocsag {

inline constexpr std::uint32_t kSyncWord = 0x7CD215D8;
inline constexpr std::uint32_t kIdleWord = 0x7A89C197;
inline constexpr int kPreambleBits = 576;  // 1010... before the first sync word
inline constexpr int kBatchWords = 16;     // codewords after each sync word: 8 frames of 2
inline constexpr int kFrames = 8;
inline constexpr int kWordBits = 32;
inline constexpr int kBatchBits = kWordBits * (1 + kBatchWords);  // the sync word and its batch
inline constexpr int kMessageBits = 20;                           // of a message codeword
inline constexpr std::uint32_t kMaxAddress = (1u << 21) - 1;

namespace detail {

constexpr std::array<std::uint8_t, 256> MakeReversedBytes() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned r = 0;
        for (int i = 0; i < 8; ++i) r |= (v >> i & 1u) << (7 - i);
        table[v] = static_cast<std::uint8_t>(r);
    }
    return table;
}
inline constexpr auto kReversedBytes = MakeReversedBytes();

}  // namespace detail

// The bit reversal between a POCSAG codeword and the bench's CodeWord; its own inverse.
constexpr std::uint32_t Reversed(std::uint32_t value) {
    return std::uint32_t{detail::kReversedBytes[value & 0xFFu]} << 24 |
           std::uint32_t{detail::kReversedBytes[value >> 8 & 0xFFu]} << 16 |
           std::uint32_t{detail::kReversedBytes[value >> 16 & 0xFFu]} << 8 |
           detail::kReversedBytes[value >> 24];
}

inline blockcode::CodeWord CodeWordOf(std::uint32_t word) { return Reversed(word); }
inline std::uint32_t WordOf(blockcode::CodeWord block) { return Reversed(block); }

// The codeword of 21 data bits (the flag in bit 20, the content in bits 19..0), by the bench's
// encoder.
std::uint32_t EncodeWord(std::uint32_t data21);

std::uint32_t AddressWord(std::uint32_t address, int function);
std::uint32_t MessageWord(std::uint32_t content20);

enum class WordKind : std::uint8_t { kIdle, kAddress, kMessage };

// What a codeword says, read from its 21 data bits alone (a decoder has corrected it, or not).
struct WordMeaning {
    WordKind kind = WordKind::kIdle;
    std::uint32_t address = 0;  // of an address: its 18 bits and the frame it was read in
    int function = 0;           // of an address: 0..3
    std::uint32_t content = 0;  // of a message: its 20 bits, the first sent as bit 19
};

// The idle word is told by its data bits (its check bits follow from them), so a word a decoder
// left with errors in its check bits still reads as idle.
WordMeaning MeaningOf(std::uint32_t word, int frame);

}  // namespace pocsag
