// `decode --data`: only the corrected data words of one decoder, a line each, as `encode` reads
// them, for piping.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "linearcode/linear_code.h"
#include "linearcode/word.h"
#include "linearcode/word_stream.h"

namespace bchtool {

struct DataLineSettings {
    std::string decoder;  // "reference" or "under-test"; empty: --data not given
    bool given() const { return !decoder.empty(); }
    bool underTest() const { return decoder == "under-test"; }
};

// --data [reference|under-test] on decode.
CLI::Option* AddDataLineOption(CLI::App& command, DataLineSettings& settings);

// The longest data line: ceil(128/4) digits or the mark, and the line end.
inline constexpr std::size_t kMaxDataLineChars = 40;

// Writes at `at` the line of a decoded block: its data word (the bits on the code's data
// positions, data bit j at dataIndices()[j]) in hexadecimal in the stream's bit order, or
// "flagged" for a block the decoder flagged; returns the line's end.
char* WriteDataLine(char* at, const linearcode::LinearCode& code, const linearcode::Word& block,
                    bool flagged, linearcode::BitOrder order);

}  // namespace bchtool
