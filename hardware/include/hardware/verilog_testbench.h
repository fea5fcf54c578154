// A self-checking Verilog testbench for the decoder module of verilog_decoder.h, combinational or
// registered, and the $readmemh file of its vectors.
//
//   const VerilogTestbench bench = WriteVerilogTestbench(code, underTest, tables, reference,
//                                                        {"decoder_under_test", false, "tb.mem"});
//   bench.text      the module decoder_under_test_tb
//   bench.vectors   the file it reads, by default as "tb.mem" from the directory the simulator
//                   runs in; +vectors=PATH on the simulator's command line names another
//
// Each vector is one hexadecimal number of 2n + r + 1 + c bits, {received, corrected, syndrome,
// nonzero, count} with the ports' widths (c the bits of count), the expected outputs being the
// decoder under test's as `underTest` decodes it: the same matrix and ROM the module is written
// from, so a vector that fails names a fault of the module or of the flow that carried it, never
// of the code. The file ends with a marker entry of all ones, which tells a short or truncated
// file from a good one. The blocks, in this order:
//   - every error pattern of weight 0..3 on a few random code blocks: three, fewer where n makes
//     one block's patterns many (two from n = 35, one from n = 40);
//   - the sweep of the syndromes, so that a wrong entry of a table, one corrected that should be
//     flagged among them, fails the bench: while r <= 16, one random block of each of the 2^r
//     syndromes (of each a block can have, for a matrix of rank below r); beyond, a sample, one
//     random block of each syndrome the decoder under test or the reference corrects and random
//     blocks of up to 4096 distinct syndromes both flag. The top comment says which;
//   - the blocks on which the decoder under test and the reference decoder disagree, found among
//     the error patterns of weight 1..t on the zero block (t the errors the reference corrects;
//     fewer weights where their patterns would be too many to try), at most
//     kMaxTestbenchDisagreements of them. The testbench's top comment lists them with both
//     decoders' results, as information: they too are checked against the decoder under test.
// All random choices come from fixed seeds, so the same inputs give the same files.
//
// The combinational bench applies a vector, waits one time unit and compares every output. The
// registered bench drives clk (period 10), holds rst for two rising edges and checks that every
// output, out_valid among them, is 0; then it applies a vector with in_valid after each falling
// edge, checks that the outputs have not moved before the rising edge and hold the vector's
// decoding with out_valid one clock after it, and after every eighth vector leaves in_valid low
// for a clock with received changed, in which out_valid must fall and the outputs hold. Both
// print each of the first ten mismatches, and then "PASS: N vectors", or "FAIL: ..." through
// $fatal, which ends vvp and a Verilator binary with a non-zero exit status ($finish(1) does not).
#pragma once

#include <cstddef>
#include <string>

#include "linearcode/linear_code.h"
#include "linearcode/table_decoder.h"

namespace hardware {

struct VerilogTestbenchOptions {
    std::string moduleName = "decoder_under_test";  // the module tested; the bench is NAME_tb
    bool registered = false;                        // the module has the register stage
    std::string vectorsFileName = "vectors.mem";    // read unless +vectors=PATH is given
    std::string moduleFileName = "decoder.v";       // in the top comment's commands
    std::string testbenchFileName = "testbench.v";  // likewise
};

struct VerilogTestbench {
    std::string text;
    std::string vectors;
    std::size_t vectorCount = 0;
    std::size_t disagreements = 0;  // the last vectors: blocks the two decoders decode apart
};

inline constexpr std::size_t kMaxTestbenchDisagreements = 1000;

// Throws VerilogDecoderError on a module name that VerilogIdentifierProblem refuses, on a
// vectors file name that a Verilog string cannot carry, or on decoders that are not of the code's
// shape.
VerilogTestbench WriteVerilogTestbench(const linearcode::LinearCode& code,
                                       const linearcode::TableDecoder& underTest, int tables,
                                       const linearcode::TableDecoder& reference,
                                       const VerilogTestbenchOptions& options);

}  // namespace hardware
