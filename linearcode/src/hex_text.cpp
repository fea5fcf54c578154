#include "linearcode/hex_text.h"

#include <bit>

namespace linearcode {

std::string HexDigits(std::uint64_t value, int digits, LetterCase letters) {
    const char* alphabet = letters == LetterCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) {
        text[static_cast<std::size_t>(i)] = alphabet[value & 0xF];
    }
    return text;
}

std::string ShortestHex(std::uint64_t value, LetterCase letters) {
    const int bits = static_cast<int>(std::bit_width(value));
    return HexDigits(value, bits == 0 ? 1 : (bits + 3) / 4, letters);
}

}  // namespace linearcode
