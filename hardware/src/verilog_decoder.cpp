// The Verilog text of the decoder under test.
//
// Each syndrome bit is written as the XOR of the received positions its matrix row selects, so a
// synthesis tool sees the same linear map as ParityMatrix::syndromeOf. The toggle mask of a
// position field f is (1 << f) >> 1 over the 32-bit vector received[32:1]: f = p sets bit p-1 of
// the vector, which is received[p], and f = 0 sets nothing, so "no position" needs no test.
#include "hardware/verilog_decoder.h"

#include <cstdio>

#include "blockcode/bit_strings.h"
#include "matrixdecoder/decoder_rom.h"

namespace hardware {
namespace {

using matrixdecoder::DecoderRom;
using matrixdecoder::kSyndromeCount;
using matrixdecoder::ParityMatrix;

// The low `digits` hexadecimal digits of the value, lower case as Verilog sources write them.
std::string Hex(unsigned value, int digits) {
    return blockcode::HexDigits(value, digits, blockcode::LetterCase::kLower);
}

// A file name inside a // comment or a Verilog string: no line breaks, no quotes or backslashes
// that would end or escape the string.
std::string PlainText(const std::string& text) {
    std::string plain;
    for (const char c : text) {
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        plain += control || c == '"' || c == '\\' ? '?' : c;
    }
    return plain;
}

std::string HeaderComment(const ParityMatrix& matrix, const VerilogDecoderOptions& options) {
    std::string text;
    text +=
        "// Decoder under test of the (32,21) BCH code, written by bchtool hdl from the matrix\n";
    text += "// file \"" + PlainText(options.matrixFileName) + "\".\n";
    text += "//\n";
    text +=
        "// Positions as on the bench's ruler: received[p] is position p, p = 32 the leftmost\n";
    text +=
        "// character of the binary text and p = 1 the rightmost; the bench's CodeWord bit k is\n";
    text += "// received[32 - k]. Matrix row r (data line r of the file, column 1 first) gives\n";
    text += "// syndrome[11 - r]; column a multiplies received[a]. The rows as read:\n";
    for (int r = 1; r <= matrixdecoder::kCheckRows; ++r) {
        std::string digits;
        for (const auto entry : matrix.row(r)) digits += entry ? '1' : '0';
        char line[80];
        std::snprintf(line, sizeof line, "//   row %2d (syndrome[%2d]): %s\n", r,
                      matrixdecoder::kCheckRows - r, digits.c_str());
        text += line;
    }
    text += "//\n";
    text +=
        "// DecROM_A and DecROM_B are addressed by the syndrome; each entry names a position to\n";
    text +=
        "// toggle by its low five bits, 0 for none, so a stored 32 is never corrected. Nothing\n";
    text += "// is toggled when the syndrome is 0. count is the number of positions toggled.\n";
    return text;
}

// One always block for all eleven bits, so that a new received block wakes the tables once in a
// simulator rather than once for every syndrome bit that changes. Its event list names received,
// its only input, outright: "@(*)" over an all-zero matrix would read nothing and never run.
std::string SyndromeBlock(const ParityMatrix& matrix) {
    constexpr int kTermsPerLine = 5;
    std::string text = "    always @(received) begin\n";
    for (int r = 1; r <= matrixdecoder::kCheckRows; ++r) {
        const std::string lhs =
            "        syndrome[" + std::to_string(matrixdecoder::kCheckRows - r) + "] = ";
        std::string terms;
        int onLine = 0;
        for (int a = matrixdecoder::kPositions; a >= 1; --a) {
            if (matrix.at(r, a) == 0) continue;
            if (onLine == kTermsPerLine) {  // continue under the first term
                terms += '\n';
                terms.append(lhs.size() - 2, ' ');
                terms += "^ ";
                onLine = 0;
            } else if (!terms.empty()) {
                terms += " ^ ";
            }
            terms += "received[" + std::to_string(a) + "]";
            ++onLine;
        }
        if (terms.empty()) terms = "1'b0";  // an all-zero row
        text += lhs + terms + ";\n";
    }
    text += "    end\n";
    return text;
}

std::string CaseTable(const std::string& name,
                      const std::array<std::uint8_t, kSyndromeCount>& table) {
    std::string text = "    reg [7:0] " + name + ";\n";
    text += "    always @(*) begin\n        case (syndrome)\n";
    for (int s = 0; s < kSyndromeCount; ++s) {
        if (table[s] == 0) continue;
        text += "            11'h" + Hex(static_cast<unsigned>(s), 3) + ": " + name + " = 8'h" +
                Hex(table[s], 2) + ";\n";
    }
    text += "            default: " + name + " = 8'h00;\n        endcase\n    end\n";
    return text;
}

// The prefix as it stands: ReadmemhPrefixProblem has passed it.
std::string ReadmemhTables(const std::string& prefix) {
    std::string text;
    text += "    reg [7:0] dec_rom_a [0:2047];\n";
    text += "    reg [7:0] dec_rom_b [0:2047];\n";
    text += "    initial begin\n";
    text += "        $readmemh(\"" + prefix + "_a.mem\", dec_rom_a);\n";
    text += "        $readmemh(\"" + prefix + "_b.mem\", dec_rom_b);\n";
    text += "    end\n";
    text += "    wire [7:0] DecROM_A = dec_rom_a[syndrome];\n";
    text += "    wire [7:0] DecROM_B = dec_rom_b[syndrome];\n";
    return text;
}

}  // namespace

std::string ReadmemhPrefixProblem(std::string_view prefix) {
    if (prefix.empty()) return "the prefix is empty: it would name the files _a.mem and _b.mem";
    for (const char c : prefix) {
        const auto byte = static_cast<unsigned char>(c);
        std::string what;
        if (c == '"') {
            what = "a double quote";
        } else if (c == '\\') {
            what = "a backslash";
        } else if (c == '\n' || c == '\r') {
            what = "a line break";
        } else if (byte < 0x20 || byte == 0x7F) {
            what = "the control character 0x" + Hex(byte, 2);
        } else {
            continue;
        }
        return "the prefix holds " + what +
               ", which the file names in the module's $readmemh strings cannot carry";
    }
    return "";
}

std::string VerilogDecoderText(const ParityMatrix& matrix, const VerilogDecoderOptions& options) {
    if (options.readmemhPrefix) {
        const std::string problem = ReadmemhPrefixProblem(*options.readmemhPrefix);
        if (!problem.empty()) throw VerilogDecoderError(problem);
    }
    DecoderRom rom;
    matrixdecoder::BuildDecoderRom(matrix, rom);

    std::string text = HeaderComment(matrix, options);
    text += "`default_nettype none\n\n";
    text += "module " + options.moduleName + " (\n";
    text += "    input  wire [32:1] received,\n";
    text += "    output reg  [10:0] syndrome,\n";
    text += "    output wire        nonzero,\n";
    text += "    output wire [32:1] corrected,\n";
    text += "    output wire [1:0]  count\n";
    text += ");\n";
    text += SyndromeBlock(matrix);
    text += "    assign nonzero = |syndrome;\n\n";
    // The entries are stored whole; the position fields read bits 4..0 only.
    text += "    /* verilator lint_off UNUSEDSIGNAL */\n";
    if (options.readmemhPrefix) {
        text += ReadmemhTables(*options.readmemhPrefix);
    } else {
        text += CaseTable("DecROM_A", rom.decRomA);
        text += CaseTable("DecROM_B", rom.decRomB);
    }
    text += "    /* verilator lint_on UNUSEDSIGNAL */\n";
    text += "\n";
    text += "    // The decoder's five-bit position fields: bits 7..5 of an entry are not read.\n";
    text += "    wire [4:0] position_a = DecROM_A[4:0];\n";
    text += "    wire [4:0] position_b = DecROM_B[4:0];\n";
    text += "    // (1 << f) >> 1 marks received[f]; f = 0 marks nothing.\n";
    text += "    wire [32:1] toggle_a = (32'd1 << position_a) >> 1;\n";
    text += "    wire [32:1] toggle_b = (32'd1 << position_b) >> 1;\n";
    text += "    assign corrected = nonzero ? received ^ toggle_a ^ toggle_b : received;\n";
    text +=
        "    assign count = nonzero ? {1'b0, position_a != 5'd0} + {1'b0, position_b != 5'd0}\n";
    text += "                           : 2'd0;\n";
    text += "endmodule\n\n`default_nettype wire\n";
    return text;
}

}  // namespace hardware
