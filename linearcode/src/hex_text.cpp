#include "linearcode/hex_text.h"

#include <bit>

namespace linearcode {
namespace {

const char* AlphabetOf(LetterCase letters) {
    return letters == LetterCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
}

}  // namespace

std::string HexDigits(std::uint64_t value, int digits, LetterCase letters) {
    std::string text(static_cast<std::size_t>(digits), '0');
    WriteHexDigits(text.data(), value, digits, letters);
    return text;
}

std::string HexDigitsOfWord(const Word& value, int digits, LetterCase letters) {
    const char* alphabet = AlphabetOf(letters);
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = 0; i < digits; ++i) {
        const int shift = 4 * i;  // of digit i from the right
        text[static_cast<std::size_t>(digits - 1 - i)] =
            alphabet[value.lane(shift / Word::kLaneBits) >> (shift % Word::kLaneBits) & 0xF];
    }
    return text;
}

std::string ShortestHex(std::uint64_t value, LetterCase letters) {
    const int bits = static_cast<int>(std::bit_width(value));
    return HexDigits(value, bits == 0 ? 1 : (bits + 3) / 4, letters);
}

}  // namespace linearcode
