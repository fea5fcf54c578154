// --rom FILE [--rom-b FILE] [--layout L] [--rom-format F]: the decoder under test of the verdict
// commands (compare, survey, curve, simulate) on the command line (judged/decoder_option.h holds
// its origins and its decoders), and its origin in every report.
//
//   DecoderOption decoder_;
//   decoder_.Add(subcommand());                       // in the command's constructor
//   decoder_.Prepare(options);                        // in Prepare: refuses what cannot be read
//   const analysis::DecoderPair pair = decoder_.BenchPair(matrix);              // the bench
//   const linearcode::DecoderRom rom = decoder_.CodeRom(tested, code_.romTables());  // --code
//   decoder_.WriteText(context.out, matrixFile_,
//                      [&](std::ostream& out) { WriteText(out, report); });
//
// Without an origin option every report is what it was, byte for byte: the origin line, the CSV
// comment and the JSON field come with --rom only.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "code_option.h"
#include "command.h"
#include "judged/decoder_option.h"

namespace bchtool {

using judged::DecoderOrigin;
using judged::NameOf;

class DecoderOption : public judged::DecoderOption {
public:
    void Add(CLI::App& command);

    using judged::DecoderOption::Prepare;
    // Checks the names of the format and layout, and that the format can be told; UsageError.
    void Prepare(const RunOptions& options);

    // A report in text: the origin's lines go after its first line ("Matrix: ...").
    void WriteText(std::ostream& out, const std::string& matrixFile,
                   const std::function<void(std::ostream&)>& write) const;
    // A CSV report: a "#" comment line naming the origin before it.
    void WriteCsv(std::ostream& out, const std::string& matrixFile,
                  const std::function<void(std::ostream&)>& write) const;
    // A JSON report: "decoderUnderTest" after its "matrix".
    nlohmann::ordered_json WithOrigin(nlohmann::ordered_json json,
                                      const std::string& matrixFile) const;
    // The title of a picture: what it is of (the map's MATRIX, the curves' code), and the image
    // the decoder under test was read from ("m.txt, ROM rom.hex").
    std::string Title(const std::string& subject) const;
};

}  // namespace bchtool
