// The code a matrix under test belongs to (bchtool's --code CODE), and the matrix of the decoder
// under test read with that code's shape.
//
//   judged::CodeOption code(spec);               // std::nullopt: the bench's code
//   code.Read(standardInput, matrixFile);        // once, before the code is asked for
//   const CodeUnderTest tested = code.LoadMatrix(standardInput, matrixFile);
//   BuildRomUnderTest(tested, code.romTables()); // r rows and n columns, as the code has
//
// CODE is, in this order of trial: "poly:G,N" or "poly:G,N,+parity" (linearcode/code_presets.h),
// a preset's name, or the name of a file holding the code's reference parity-check matrix, "-"
// being standard input. The file is read with the bench's reader rules (comments, blank lines,
// line ends, the 0x1A end mark, a byte-order mark); its data lines are the r rows and every one
// has the n binary digits of the first. A name that is none of these is refused with the presets
// listed. Without a code the code is bch-32-21, whose 11 x 32 shape is the bench's matrix file:
// the same reader at the same size, so every output stays what the bench's own path gives. With
// a code given, MATRIX has the code's shape exactly: a data line with more digits than the
// code's n, or more data lines than its r, is refused, where the bench's rules would pass over
// the rest.
//
// A code that the core refuses (rows not independent, no data bit, more than 1,024 positions or
// 24 checks) and a file that cannot be read throw files::IoError naming the file; a bad CODE text
// throws UsageError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/memory_budget.h"
#include "judged/errors.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/linear_code.h"
#include "linearcode/parity_check_matrix.h"
#include "linearcode/table_decoder.h"

namespace judged {

inline constexpr char kDefaultCode[] = "bch-32-21";

struct CodeUnderTest {
    linearcode::LinearCode code;
    linearcode::ParityCheckMatrix matrix;  // of the decoder under test, the code's shape
};

class CodeOption {
public:
    CodeOption() = default;
    explicit CodeOption(std::optional<std::string> spec) : spec_(std::move(spec)) {}

    // Whether a code was named: without one a command keeps the bench's own path.
    bool given() const { return spec_.has_value(); }
    // The text that names it, kDefaultCode when none was.
    std::string spec() const { return spec_.value_or(kDefaultCode); }

    // The file the code's text names, if it names one.
    std::vector<std::string> Inputs() const;

    // Reads the code once; "-" reads the descriptor standardInput. matrixFile is MATRIX, which
    // may not be standard input as well.
    void Read(int standardInput, const std::string& matrixFile);
    // The code Read gave.
    const linearcode::LinearCode& code() const { return code_.value(); }
    // The tables of its decoder ROM: the errors it corrects.
    int romTables() const { return romTables_; }
    // The code and the matrix file (or "-") read with its shape; with a code given, one larger
    // than the shape is refused.
    CodeUnderTest LoadMatrix(int standardInput, const std::string& matrixFile) const;

protected:
    std::optional<std::string> spec_;  // what the command line binds

private:
    std::optional<linearcode::LinearCode> code_;
    int romTables_ = 0;
};

// The decoder ROM of the matrix under test: t = the code's correctable errors, the position field
// the code's (the bench's five bits for bch-32-21). For bch-32-21 the bench's ROM byte for byte.
linearcode::DecoderRom BuildRomUnderTest(const CodeUnderTest& tested, int tables);

// The two decoders set against each other: the code's bounded-distance decoder (for bch-32-21
// the bench's reference decoder) and the decoder of MATRIX's ROM.
linearcode::TableDecoder ReferenceDecoderOf(const linearcode::LinearCode& code);
linearcode::TableDecoder DecoderUnderTestOf(const CodeUnderTest& tested, int tables);

// The refusal of a computation above the memory limit (--memory BYTES): a UsageError.
[[noreturn]] void RefuseAboveMemoryLimit(const analysis::MemoryLimitError& error);

// The most bytes taken of a matrix file, MATRIX's or the code's. The largest code's matrix
// (24 lines of 1,024 digits, or its generator form of 1,000 lines) is about 1 MiB; the rest is
// room for comments.
inline constexpr std::uint64_t kMaxMatrixFileBytes = std::uint64_t{16} << 20;

// The bytes of a matrix file, "-" being the descriptor standardInput (a terminal is refused,
// naming `what`, "matrix file"). A name that is no regular file is refused without reading; a
// regular file above kMaxMatrixFileBytes is refused before it is read, a stream once it passes
// the bound, so that an endless one (`yes '' |`) ends. Throws files::IoError naming the file.
std::string ReadMatrixFile(int standardInput, const std::string& fileName, std::string_view what);

// The list of the presets, "bch-32-21, hamming-7-4, ...".
std::string PresetList();

}  // namespace judged
