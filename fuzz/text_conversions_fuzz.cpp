// Fuzzing of the text forms of a block: the conversions take any text, keep their lengths and
// alphabets, and binary and hexadecimal texts convert back and forth without loss.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "blockcode/bit_strings.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace blockcode;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string hex = HexFromBinaryText(text);
    Require(hex.size() == 8);
    for (const char c : hex) Require(IsUpperHex(c));

    const std::string binary = BinaryFromHexText(text);
    Require(binary.size() == 4 * text.size());
    for (const char c : binary) Require(c == '0' || c == '1');

    // A binary text goes to hexadecimal and back as itself, padded with "0" to 32 characters.
    const std::string first32 = binary.substr(0, 32);
    std::string padded = first32;
    padded.resize(32, '0');
    Require(BinaryFromHexText(HexFromBinaryText(first32)) == padded);
    Require(TextFromBits(BitsFromText(first32)) == padded);
    Require(TextFromBits(UnpackBits(PackBits(BitsFromText(first32)))) == padded);

    // BitsFromText refuses exactly the texts with a non-digit among their first 32 characters.
    bool digitsOnly = true;
    for (std::size_t i = 0; i < text.size() && i < 32; ++i)
        digitsOnly = digitsOnly && text[i] >= '0' && text[i] <= '9';
    try {
        const CodeBits bits = BitsFromText(text);
        Require(digitsOnly);
        for (std::size_t i = 0; i < 32; ++i)
            Require(bits[i] == (i < text.size() ? text[i] - '0' : 0));
    } catch (const ConversionError&) {
        Require(!digitsOnly);
    }
    return 0;
}
