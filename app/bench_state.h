// The bench's process-wide state: one instance, created by main() and handed to the window.
//
// The libraries keep no state of their own; they take these tables and names as parameters.
// ParityMatrix is written once by the start-up sequence, DecoderRom once by the ROM build;
// SyndromeBits is the scratch every syndrome computation overwrites. The saved field texts are
// the last accepted text of each binary field and of each hexadecimal field, by field index
// (0 input, 1 input + check bits, 2 received, 3 decoded); they stay empty until the start-up
// sequence captures them.
#pragma once

#include <QString>
#include <array>
#include <string>

#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/parity_matrix.h"

inline constexpr int kFieldPairs = 4;

struct BenchState {
    matrixdecoder::ParityMatrix ParityMatrix{};
    matrixdecoder::DecoderRom DecoderRom{};
    matrixdecoder::SyndromeBits SyndromeBits{};

    std::string MatrixFileName;  // from [Read] FileName of the settings file
    std::string RomFileName;     // from [Write] FileName of the settings file

    std::array<QString, kFieldPairs> SavedBinText;  // at most 32 characters each
    std::array<QString, kFieldPairs> SavedHexText;  // at most 8 characters each

    // Set once the matrix file has been read completely. A ROM built from a matrix that failed
    // to load is still used by the decoder under test, but never written over the listing file.
    bool matrixLoaded = false;
};
