// The reference decode button.
#include "blockcode/reference_decoder.h"

#include <bit>

#include "blockcode/bit_strings.h"

namespace blockcode {

int Parity32(CodeWord x) { return std::popcount(x) & 1; }

DecodeTexts ReferenceDecodeAction(std::string_view receivedText) {
    CodeWord word = PackBits(BitsFromText(receivedText));
    const std::uint16_t result = ReferenceDecode(word);
    return {std::to_string(result), TextFromBits(UnpackBits(word))};
}

}  // namespace blockcode
