// Conversions between the forms of a block; see bit_strings.h for the numbering.
#include "blockcode/bit_strings.h"

#include <algorithm>

namespace blockcode {

CodeBits BitsFromText(std::string_view text) {
    CodeBits bits{};
    const std::size_t used = std::min<std::size_t>(text.size(), kPositions);
    for (std::size_t i = 0; i < used; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            throw ConversionError("'" + std::string(text.substr(0, used)) +
                                  "' is not a valid binary block: character " +
                                  std::to_string(i + 1) + " is not a digit");
        }
        bits[i] = static_cast<std::uint8_t>(c - '0');
    }
    return bits;
}

std::string TextFromBits(const CodeBits& bits) {
    std::string text;
    text.reserve(kPositions);
    for (const std::uint8_t entry : bits) text += std::to_string(entry);
    return text;
}

CodeBits UnpackBits(CodeWord word) {
    CodeBits bits{};
    for (int k = 0; k < kPositions; ++k) bits[k] = static_cast<std::uint8_t>((word >> k) & 1u);
    return bits;
}

char HexDigitOfNibble(std::string_view nibble) {
    int value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = 2 * value + (i < nibble.size() && nibble[i] == '1' ? 1 : 0);
    }
    return HexDigits(static_cast<std::uint64_t>(value), 1)[0];
}

std::string_view NibbleTextOfHexDigit(char digit) {
    static constexpr std::string_view kNibbles[16] = {
        "0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
        "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111",
    };
    if (digit >= '0' && digit <= '9') return kNibbles[digit - '0'];
    if (digit >= 'A' && digit <= 'F') return kNibbles[digit - 'A' + 10];
    if (digit >= 'a' && digit <= 'f') return kNibbles[digit - 'a' + 10];
    return kNibbles[0];
}

std::string HexFromBinaryText(std::string_view binary) {
    std::string hex(kHexDigits, '0');
    for (std::size_t j = 0; j < kHexDigits; ++j) {
        const std::size_t start = 4 * j;
        hex[j] =
            HexDigitOfNibble(start < binary.size() ? binary.substr(start, 4) : std::string_view{});
    }
    return hex;
}

std::string BinaryFromHexText(std::string_view hex) {
    std::string binary;
    binary.reserve(4 * hex.size());
    for (const char digit : hex) binary += NibbleTextOfHexDigit(digit);
    return binary;
}

}  // namespace blockcode
