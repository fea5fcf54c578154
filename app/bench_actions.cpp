/*
 * Each action unpacks text into bits, lets the library routines change that block in place and
 * turns it back into text, so the point at which a text is taken decides what it shows.
 */
#include "bench_actions.h"

#include "blockcode/bit_strings.h"
#include "blockcode/encoder.h"
#include "blockcode/reference_decoder.h"

EncodeTexts EncodeAction(std::string_view inputText, bool injectFlag, std::uint32_t injectionSeed) {
    blockcode::CodeBits bits = blockcode::BitsFromText(inputText);
    blockcode::EncodeBCH(bits);
    EncodeTexts texts;
    // Taken before InjectError changes bits, so codeText never shows the injected error.
    texts.codeText = blockcode::TextFromBits(bits);
    if (injectFlag) blockcode::InjectError(bits, injectionSeed);
    texts.receivedText = blockcode::TextFromBits(bits);
    return texts;
}

DecodeTexts ReferenceDecodeAction(std::string_view receivedText) {
    blockcode::CodeWord word = blockcode::PackBits(blockcode::BitsFromText(receivedText));
    const std::uint16_t result = blockcode::ReferenceDecode(word);
    // The count and the block both belong to the decoded word, so unpacking has to follow
    // ReferenceDecode.
    return {std::to_string(result), blockcode::TextFromBits(blockcode::UnpackBits(word))};
}

TestDecodeTexts TestDecodeAction(const matrixdecoder::ParityMatrix& matrix,
                                 const matrixdecoder::DecoderRom& rom,
                                 std::string_view receivedText) {
    blockcode::CodeBits bits = blockcode::BitsFromText(receivedText);
    const matrixdecoder::RomDecodeResult result = matrixdecoder::RomDecode(matrix, rom, bits);
    TestDecodeTexts texts{std::to_string(result.count), std::nullopt, result.syndrome};
    // Without a nonzero syndrome outputText stays nullopt, which differs from an empty text.
    if (result.nonzero) texts.outputText = blockcode::TextFromBits(bits);
    return texts;
}
