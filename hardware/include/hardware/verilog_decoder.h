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
#pragma once

#include <string>

#include "matrixdecoder/parity_matrix.h"

namespace hardware {

struct VerilogDecoderOptions {
    std::string matrixFileName;  // named in the module's top comment
    std::string moduleName = "decoder_under_test";
    std::string readmemhPrefix;  // empty: the tables as case statements
};

// The module's source text. The ROM is built from the matrix with BuildDecoderRom.
std::string VerilogDecoderText(const matrixdecoder::ParityMatrix& matrix,
                               const VerilogDecoderOptions& options);

}  // namespace hardware
