// What the window's three buttons compute, as texts in and texts out: the glue between the
// fields' texts and the libraries' algorithms on CodeBits and CodeWord. No Qt, so it is tested on
// its own; TForm1 only moves these texts into and out of its fields.
//
//   CodeBtnClick       EncodeAction            EncodeBCH, then InjectError when asked
//   OkAlgorBtnClick    ReferenceDecodeAction   ReferenceDecode
//   TestAlgorBtnClick  TestDecodeAction        RomDecode under the loaded matrix and built ROM
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/parity_matrix.h"

struct EncodeTexts {
    std::string codeText;      // the encoded block
    std::string receivedText;  // the same block, with one error when injection was asked for
};

// Encodes the first 21 characters of the input; with injectFlag, toggles one of the first 31
// entries of the received block, drawn by a generator seeded with injectionSeed.
EncodeTexts EncodeAction(std::string_view inputText, bool injectFlag, std::uint32_t injectionSeed);

struct DecodeTexts {
    std::string countText;   // decimal result
    std::string outputText;  // the (possibly corrected) block, always 32 characters

    bool operator==(const DecodeTexts&) const = default;
};

// Decodes the first 32 characters of the received text with the reference decoder.
DecodeTexts ReferenceDecodeAction(std::string_view receivedText);

struct TestDecodeTexts {
    std::string countText;                  // decimal count
    std::optional<std::string> outputText;  // corrected block; none when the syndrome was 0
    matrixdecoder::SyndromeIndex syndrome = 0;
};

// Decodes the first 32 characters of the received text with the decoder under test.
TestDecodeTexts TestDecodeAction(const matrixdecoder::ParityMatrix& matrix,
                                 const matrixdecoder::DecoderRom& rom,
                                 std::string_view receivedText);
