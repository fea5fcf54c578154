// The reference decoder's syndrome and its search of the column table.
#include "blockcode/reference_decoder.h"

#include <bit>

namespace blockcode {

int Parity32(CodeWord x) { return std::popcount(x) & 1; }

std::uint16_t ReferenceDecode(CodeWord& word) {
    unsigned s = 0;
    for (const CodeWord mask : RefCheckMasks) s = 2 * s + static_cast<unsigned>(Parity32(word & mask));
    if (s == 0) return kRefNoError;

    // The 32 column syndromes are distinct and no two pairs share an XOR, so at most one single
    // or one pair matches; the searches still run to the end rather than stop at a match.
    std::uint16_t result = kRefUncorrectable;
    for (int i = 0; i < kPositions; ++i) {
        if (s == RefColumnSyndromes[i]) {
            word ^= CodeWord{1} << i;
            result = kRefOneCorrected;
        }
    }
    if (result != kRefOneCorrected) {
        for (int i = 0; i < kPositions - 1; ++i) {
            for (int j = i + 1; j < kPositions; ++j) {
                if (s == static_cast<unsigned>(RefColumnSyndromes[i] ^ RefColumnSyndromes[j])) {
                    word ^= (CodeWord{1} << i) | (CodeWord{1} << j);
                    result = kRefTwoCorrected;
                }
            }
        }
    }
    return result;
}

DecodeTexts ReferenceDecodeAction(std::string_view receivedText) {
    CodeWord word = PackBits(BitsFromText(receivedText));
    const std::uint16_t result = ReferenceDecode(word);
    return {std::to_string(result), TextFromBits(UnpackBits(word))};
}

}  // namespace blockcode
