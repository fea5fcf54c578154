// --code CODE on the command line: the code a command's matrix belongs to, and the matrix of the
// decoder under test read with that code's shape (judged/code_option.h, which gives the meaning
// of CODE and of the matrix read in its shape).
//
//   CodeOption code_;
//   code_.Add(subcommand());                         // in the command's constructor
//   code_.Read(options, matrixFile_);                // in Prepare, before the outputs are planned
//   const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);  // in Run
//   BuildRomUnderTest(tested, code_.romTables());    // r rows and n columns, as the code has
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "analysis/memory_budget.h"
#include "command.h"
#include "judged/code_option.h"
#include "linearcode/linear_code.h"

namespace bchtool {

using judged::BuildRomUnderTest;
using judged::CodeUnderTest;
using judged::DecoderUnderTestOf;
using judged::kDefaultCode;
using judged::kMaxMatrixFileBytes;
using judged::PresetList;
using judged::ReferenceDecoderOf;
using judged::RefuseAboveMemoryLimit;

class CodeOption : public judged::CodeOption {
public:
    void Add(CLI::App& command);

    using judged::CodeOption::LoadMatrix;
    using judged::CodeOption::Read;
    // Reads the code once; MATRIX may not be standard input as well.
    void Read(const RunOptions& options, const std::string& matrixFile) {
        Read(options.standardInput, matrixFile);
    }
    // The code and MATRIX (or "-") read with its shape; with --code given, one larger than the
    // shape is refused.
    CodeUnderTest LoadMatrix(const CommandContext& context, const std::string& matrixFile) const {
        return LoadMatrix(context.options.standardInput, matrixFile);
    }
};

// The "code" of a command's JSON output: its name, n, k, r and the errors its ROM corrects.
nlohmann::ordered_json CodeJsonOf(const linearcode::LinearCode& code, int tables);

// --memory BYTES: the most the tables of a computation over --code's code may take. A
// computation that needs more is refused with its figure before anything is allocated. Added
// after the command's --code, which it needs.
class MemoryOption {
public:
    void Add(CLI::App& command);
    std::uint64_t limit() const { return limit_; }

private:
    std::uint64_t limit_ = analysis::kDefaultMemoryLimit;
};

// A matrix file's bytes, "-" being options.standardInput (judged::ReadMatrixFile).
inline std::string ReadMatrixFile(const RunOptions& options, const std::string& fileName,
                                  std::string_view what) {
    return judged::ReadMatrixFile(options.standardInput, fileName, what);
}

}  // namespace bchtool
