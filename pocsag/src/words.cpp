/*
 * Builds codewords from their 21 data bits and reads those bits back, with the frame supplying an
 * address's low 3 bits.
 */
#include "pocsag/words.h"

#include "blockcode/encoder.h"

namespace pocsag {

std::uint32_t EncodeWord(std::uint32_t data21) {
    blockcode::CodeBits bits{};
    for (int i = 0; i < blockcode::kDataBits; ++i)
        bits[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(data21 >> (20 - i) & 1u);
    blockcode::EncodeBCH(bits);
    return WordOf(blockcode::PackBits(bits));
}

std::uint32_t AddressWord(std::uint32_t address, int function) {
    // An address above kMaxAddress would reach bit 20, the message flag.
    return EncodeWord((address >> 3) << 2 | (static_cast<std::uint32_t>(function) & 3u));
}

std::uint32_t MessageWord(std::uint32_t content20) {
    return EncodeWord(1u << kMessageBits | (content20 & ((1u << kMessageBits) - 1)));
}

WordMeaning MeaningOf(std::uint32_t word, int frame) {
    WordMeaning meaning;
    // Tested first because the idle word's flag is 0 and it would otherwise read as an address.
    if ((word >> 11) == (kIdleWord >> 11)) return meaning;
    if ((word >> 31) != 0) {
        meaning.kind = WordKind::kMessage;
        meaning.content = word >> 11 & ((1u << kMessageBits) - 1);
        return meaning;
    }
    meaning.kind = WordKind::kAddress;
    // Address 1234567 is sent as 154320 in frame 7, and 154320 * 8 + 7 restores it.
    meaning.address = (word >> 13 & 0x3FFFFu) << 3 | static_cast<std::uint32_t>(frame & 7);
    meaning.function = static_cast<int>(word >> 11 & 3u);
    return meaning;
}

}  // namespace pocsag
