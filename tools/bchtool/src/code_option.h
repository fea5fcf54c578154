// --code CODE: the code a command's matrix belongs to, and the matrix of the decoder under test
// read with that code's shape.
//
//   CodeOption code_;
//   code_.Add(subcommand());                         // in the command's constructor
//   code_.Read(options, matrixFile_);                // in Prepare, before the outputs are planned
//   const CodeUnderTest tested = code_.LoadMatrix(context, matrixFile_);  // in Run
//   BuildRomUnderTest(tested, code_.romTables());    // r rows and n columns, as the code has
//
// CODE is, in this order of trial: "poly:G,N" or "poly:G,N,+parity" (linearcode/code_presets.h),
// a preset's name, or the name of a file holding the code's reference parity-check matrix, "-"
// being standard input. The file is read with the bench's reader rules (comments, blank lines,
// line ends, the 0x1A end mark, a byte-order mark); its data lines are the r rows and every one
// has the n binary digits of the first. A name that is none of these is refused with the presets
// listed. Without --code the code is bch-32-21, whose 11 x 32 shape is the bench's matrix file:
// the same reader at the same size, so every output stays what the bench's own path gives. With
// --code, MATRIX has the code's shape exactly: a data line with more digits than the code's n, or
// more data lines than its r, is refused, where the bench's rules would pass over the rest.
//
// A code that the core refuses (rows not independent, no data bit, more than 128 positions or 24
// checks) and a file that cannot be read throw files::IoError naming the file; a bad CODE text
// throws UsageError.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/memory_budget.h"
#include "command.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/linear_code.h"
#include "linearcode/parity_check_matrix.h"
#include "linearcode/table_decoder.h"

namespace bchtool {

inline constexpr char kDefaultCode[] = "bch-32-21";

struct CodeUnderTest {
    linearcode::LinearCode code;
    linearcode::ParityCheckMatrix matrix;  // of the decoder under test, the code's shape
};

class CodeOption {
public:
    void Add(CLI::App& command);

    // Whether --code was given: without it a command keeps the bench's own path.
    bool given() const { return spec_.has_value(); }

    // The file --code reads, if it names one, for the command's Inputs().
    std::vector<std::string> Inputs() const;

    // Reads the code once; matrixFile is MATRIX, which may not be standard input as well.
    void Read(const RunOptions& options, const std::string& matrixFile);
    // The code Read gave.
    const linearcode::LinearCode& code() const { return code_.value(); }
    // The tables of its decoder ROM: the errors it corrects.
    int romTables() const { return romTables_; }
    // The code and the matrix file (or "-") read with its shape; with --code given, one larger
    // than the shape is refused.
    CodeUnderTest LoadMatrix(const CommandContext& context, const std::string& matrixFile) const;

private:
    std::optional<std::string> spec_;
    std::optional<linearcode::LinearCode> code_;
    int romTables_ = 0;
};

// The decoder ROM of the matrix under test: t = the code's correctable errors, the position field
// the code's (the bench's five bits for bch-32-21). For bch-32-21 the bench's ROM byte for byte.
linearcode::DecoderRom BuildRomUnderTest(const CodeUnderTest& tested, int tables);

// The two decoders the commands of --code set against each other: the code's bounded-distance
// decoder (for bch-32-21 the bench's reference decoder) and the decoder of MATRIX's ROM.
linearcode::TableDecoder ReferenceDecoderOf(const linearcode::LinearCode& code);
linearcode::TableDecoder DecoderUnderTestOf(const CodeUnderTest& tested, int tables);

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

// The refusal of a computation above the limit, as bchtool words it: exit status 2.
[[noreturn]] void RefuseAboveMemoryLimit(const analysis::MemoryLimitError& error);

// The exact survey's counts (cases of an error pattern and a class of code blocks, in 192-bit
// cells) hold the codes of up to 128 positions; a longer code's survey, curve or exact rates
// are refused with that limit (exit 2) before anything is counted.
void RefuseSurveyBeyondCountedLength(const linearcode::LinearCode& code, const char* what);

// The most bytes bchtool takes of a matrix file, MATRIX's or --code's. The largest code's matrix
// (24 lines of 1,024 digits, or its generator form of 1,000 lines) is about 1 MiB; the rest is
// room for comments.
inline constexpr std::uint64_t kMaxMatrixFileBytes = std::uint64_t{16} << 20;

// The bytes of a matrix file, "-" being options.standardInput (a terminal is refused, naming
// `what`, "matrix file"). A name that is no regular file is refused without reading; a regular
// file above kMaxMatrixFileBytes is refused before it is read, a stream once it passes the bound,
// so that an endless one (`yes '' |`) ends. Throws files::IoError naming the file.
std::string ReadMatrixFile(const RunOptions& options, const std::string& fileName,
                           std::string_view what);

// The help text's list of the presets, "bch-32-21, hamming-7-4, ...".
std::string PresetList();

}  // namespace bchtool
