// The decoder under test as one self-contained, synthesisable Verilog-2001 module, built from a
// parity-check matrix exactly as the bench builds and applies its ROM.
//
// The module is combinational:
//   input  [32:1] received    received[p] is position p, numbered as on the window's ruler (32
//                             the leftmost character of the binary text, 1 the rightmost);
//                             CodeWord bit k is received[32 - k]
//   output [10:0] syndrome    bit 11 - r is the XOR of the received positions whose column has a
//                             1 in row r (row 1 is bit 10)
//   output        nonzero     the syndrome is not 0
//   output [32:1] corrected   received with the positions named by DecROM_A and DecROM_B toggled
//                             (low five bits of each entry; 0, and so a stored 32, names none);
//                             nothing is toggled when the syndrome is 0
//   output [1:0]  count       the number of positions toggled: 0, 1 or 2
// The tables are case statements over the syndrome, or, with readmemhPrefix set, two ROMs that
// $readmemh fills from "<prefix>_a.mem" and "<prefix>_b.mem" (the files `bchtool rom` writes with
// --format mem --split for the output name "<prefix>.mem").
//
// The decoder under test of any code (linearcode/decoder_rom.h) is the same module carried to n
// positions, r syndrome bits and t tables DecROM_A, DecROM_B, DecROM_C, ...: received[n:1],
// syndrome[r-1:0], corrected[n:1], count wide enough for 0..t, each entry read through the ROM's
// position field of f bits; with $readmemh the tables come from "<prefix>_a.mem",
// "<prefix>_b.mem", ... A case table has a line per nonzero entry, up to 2^r of them, so beyond
// r = 12 the tables must be read with $readmemh. For the bench's matrix and ROM the text is the
// bench's module byte for byte.
//
// With `registered`, the same logic feeds one register stage on the outputs, for a pipeline:
//   input         clk         the outputs change at its rising edge only
//   input         rst         synchronous, active high: out_valid and every output to 0
//   input         in_valid    received holds a block at this rising edge
//   output        out_valid   the outputs hold the decoding of the block taken at the previous
//                             rising edge (one clock of latency); between blocks they hold the
//                             last one
// and syndrome, nonzero, corrected and count registered, their names and widths as above.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "linearcode/decoder_rom.h"
#include "linearcode/parity_check_matrix.h"
#include "matrixdecoder/parity_matrix.h"

namespace hardware {

struct VerilogDecoderOptions {
    std::string matrixFileName;                     // named in the module's top comment
    std::string moduleName = "decoder_under_test";  // VerilogIdentifierProblem passes it
    std::optional<std::string> readmemhPrefix;      // none: the tables as case statements
    bool registered = false;                        // one register stage on the outputs
    // Verilator's -Wall asks a module to live in a file named after it; this turns that warning
    // (DECLFILENAME) off around the module, for a file of any name.
    bool anyFileName = false;
};

// Options the module cannot be written with; the message says why.
class VerilogDecoderError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Why the prefix cannot name the $readmemh files, or "" when it can. The names are written into
// Verilog strings as they stand, so a prefix that is empty, or holds a double quote, a backslash
// or a control character (a line break among them), is refused rather than altered into names
// of files that do not exist.
std::string ReadmemhPrefixProblem(std::string_view prefix);

// Why the name cannot be the module's (or any other) Verilog identifier, or "" when it can: a
// simple identifier, a letter or "_" and then letters, digits, "_" and "$", and none of the
// keywords of Verilog or SystemVerilog, which simulators and synthesis tools read alike.
std::string VerilogIdentifierProblem(std::string_view name);

// The module's source text. The ROM is built from the matrix with BuildDecoderRom. Throws
// VerilogDecoderError on a prefix that ReadmemhPrefixProblem refuses or a module name that
// VerilogIdentifierProblem refuses.
std::string VerilogDecoderText(const matrixdecoder::ParityMatrix& matrix,
                               const VerilogDecoderOptions& options);

// The most syndrome bits whose tables may be written as case statements.
inline constexpr int kMaxCaseTableChecks = 12;

// Why a decoder of `tables` tables over `checks` syndrome bits cannot be written with these
// options (no tables; case tables beyond kMaxCaseTableChecks), or "" when it can.
std::string VerilogShapeProblem(int tables, int checks, const VerilogDecoderOptions& options);

// The module of any code's decoder under test: the matrix's syndrome, the ROM built from it,
// its top comment naming the code by codeTitle (hardware::CodeTitle). Throws VerilogDecoderError
// on what ReadmemhPrefixProblem, VerilogIdentifierProblem or VerilogShapeProblem refuses, or a
// ROM that does not fit the matrix.
std::string VerilogDecoderText(const linearcode::ParityCheckMatrix& matrix,
                               const linearcode::DecoderRom& rom, std::string_view codeTitle,
                               const VerilogDecoderOptions& options);

}  // namespace hardware
