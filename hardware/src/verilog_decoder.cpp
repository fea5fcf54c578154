// The Verilog text of the decoder under test.
//
// Each syndrome bit is written as the XOR of the received positions its matrix row selects, so a
// synthesis tool sees the same linear map as ParityMatrix::syndromeOf. The toggle mask of a
// position field f is (1 << f) >> 1 over the vector received[n:1]: f = p sets bit p-1 of the
// vector, which is received[p], and f = 0 sets nothing, so "no position" needs no test. Where a
// field can name position n, whose 1 << n the n bits would lose, the mask is 1 << (f - 1) and
// f = 0 is tested.
// The bench's module is the module of its matrix and ROM, through the same writer.
#include "hardware/verilog_decoder.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "blockcode/bit_strings.h"
#include "hardware/rom_formats.h"
#include "matrixdecoder/decoder_rom.h"

namespace hardware {
namespace {

using matrixdecoder::DecoderRom;
using matrixdecoder::ParityMatrix;

// The low `digits` hexadecimal digits of the value, lower case as Verilog sources write them.
std::string Hex(unsigned value, int digits) {
    return blockcode::HexDigits(value, digits, blockcode::LetterCase::kLower);
}

// A file name inside a // comment or a Verilog string: no line breaks, no quotes or backslashes
// that would end or escape the string.
std::string PlainText(const std::string& text) {
    // One '?' takes the place of each character refused, so the text keeps its length and stays on
    // the line it is written to. The rest, spaces and bytes from 0x80 up included, passes
    // unchanged.
    std::string plain;
    for (const char c : text) {
        // The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative,
        // compare below 0x20 and turn every accented letter of a file name into question marks.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        // The conditional operator binds more loosely than ||, so the three tests together choose
        // between '?' and c.
        plain += control || c == '"' || c == '\\' ? '?' : c;
    }
    return plain;
}

// The shape of the module: n positions, r syndrome bits, t tables read through f-bit fields.
struct Shape {
    // The text writers below take these numbers as already checked. VerilogDecoderText refuses a
    // ROM whose length differs from the matrix, an empty set of tables and a field outside 1 to 8
    // bits before it calls the first of them.
    int length = 0;
    int checks = 0;
    int tables = 0;
    int fieldBits = 0;
};

// The names the decoder's logic gives its results: the output ports themselves in the
// combinational module, the registers' inputs in the registered one.
struct Signals {
    // The defaults are the port names themselves, so a default-constructed Signals describes the
    // combinational module.
    std::string syndrome = "syndrome";
    std::string nonzero = "nonzero";
    std::string corrected = "corrected";
    std::string count = "count";
};

// The one place where the two kinds of module part ways over names. SyndromeBlock, CaseTable,
// ReadmemhTables and Correction write to whatever names they are handed, so the same logic drives
// either the ports or the nets that RegisterStage samples.
Signals SignalsOf(const VerilogDecoderOptions& options) {
    // Empty braces keep the default member initializers, that is, the port names.
    if (!options.registered) return {};
    // The values fill the members by position, so this list has to follow the order in which
    // Signals declares them.
    return {"next_syndrome", "next_nonzero", "next_corrected", "next_count"};
}

// The index counts from 0: j = 0 gives DecROM_A and j = 2 gives DecROM_C. A single letter is all
// that tells the tables apart, so j has to stay within 0 to 25.
std::string TableName(int j) { return std::string("DecROM_") + static_cast<char>('A' + j); }
// The lower-case partner of TableName's letter. It ends the names dec_rom_a, position_a, toggle_a
// and the file suffix _a.mem, and so ties the parts that belong to one table together across the
// separate writers.
std::string Letter(int j) { return std::string(1, static_cast<char>('a' + j)); }

// "DecROM_A", "DecROM_A and DecROM_B", "DecROM_A, DecROM_B and DecROM_C".
std::string TableList(int tables) {
    std::string list;
    for (int j = 0; j < tables; ++j) {
        // The separator is put in front of a name, never after it, so one table gets none. With
        // three tables, j = 1 gets the comma and j = 2, where j + 1 == tables, gets the "and".
        if (j > 0) list += j + 1 == tables ? " and " : ", ";
        list += TableName(j);
    }
    return list;
}

// The bound 8 goes with the nine words of the array, and a longer range would need more words. The
// calls in this code pass a field width already held to 1 to 8, so the fallback to digits only
// keeps other values from indexing outside the array.
std::string NumberWord(int value) {
    static const char* const kWords[] = {"zero", "one", "two",   "three", "four",
                                         "five", "six", "seven", "eight"};
    return value >= 0 && value <= 8 ? kWords[value] : std::to_string(value);
}

// What a stored position the field cannot hold comes to: for the bench, "so a stored 32 is never
// corrected".
std::string UnreadPositions(const Shape& shape) {
    // The largest number a field can hold: 5 bits give (1 << 5) - 1 = 31. With 32 positions the
    // sentence then speaks of a stored 32, and with 31 positions it is left out altogether.
    const int largest = (1 << shape.fieldBits) - 1;
    if (shape.length <= largest) return "";
    // Exactly one position lies beyond the field. It is a power of two, so its low bits are all
    // zero: 32 read through 5 bits comes out as 0, which marks nothing.
    if (shape.length == largest + 1) {
        return ", so a stored " + std::to_string(shape.length) + " is never corrected";
    }
    return ", so positions above " + std::to_string(largest) + " are never corrected";
}

// Each line built here has to begin with "//", since the text stands in front of the module as
// plain source. Title and file name come from the caller and pass through PlainText first, because
// a line break in either would push the rest of it out of the comment.
std::string HeaderComment(const linearcode::ParityCheckMatrix& matrix, const Shape& shape,
                          std::string_view codeTitle, const VerilogDecoderOptions& options) {
    const std::string n = std::to_string(shape.length);
    const std::string r = std::to_string(shape.checks);
    std::string text;
    text += "// Decoder under test of " + PlainText(std::string(codeTitle)) +
            ", written by bchtool hdl from the matrix\n";
    text += "// file \"" + PlainText(options.matrixFileName) + "\".\n";
    text += "//\n";
    text += "// Positions as on the bench's ruler: received[p] is position p, p = " + n +
            " the leftmost\n";
    // The wording is chosen by length alone: a block as long as the bench's is described in the
    // bench's terms, and other lengths get the neutral phrase.
    text += "// character of the binary text and p = 1 the rightmost; the " +
            std::string(shape.length == matrixdecoder::kPositions ? "bench's CodeWord bit k"
                                                                  : "block's index k") +
            " is\n";
    text += "// received[" + n +
            " - k]. Matrix row r (data line r of the file, column 1 first) gives\n";
    text += "// syndrome[" + r + " - r]; column a multiplies received[a]. The rows as read:\n";
    // Rows count from 1 while syndrome bits count down to 0, so row 1 is the most significant bit.
    // With 11 checks, row 1 is shown as syndrome[10] and row 11 as syndrome[0], the same mapping
    // as in SyndromeBlock.
    for (int row = 1; row <= shape.checks; ++row) {
        // Only the label goes through the fixed buffer, and it fits even with two integers of full
        // width. The row itself is appended as a string, so a long matrix row is not cut off at 64
        // characters.
        char line[64];
        std::snprintf(line, sizeof line, "//   row %2d (syndrome[%2d]): ", row, shape.checks - row);
        text += line + linearcode::RowText(matrix, row) + "\n";
    }
    text += "//\n";
    text += "// " + TableList(shape.tables) + (shape.tables == 1 ? " is" : " are") +
            " addressed by the syndrome; each entry names a position to\n";
    text += "// toggle by its low " + NumberWord(shape.fieldBits) + " bits, 0 for none" +
            UnreadPositions(shape) + ". Nothing\n";
    text += "// is toggled when the syndrome is 0. count is the number of positions toggled.\n";
    // These lines describe the behaviour that RegisterStage writes, so a change to reset, hold or
    // latency there has to be carried over to this text.
    if (options.registered) {
        text +=
            "//\n"
            "// One register stage on the outputs: at a rising edge of clk with in_valid set, the\n"
            "// decoding of received goes into syndrome, nonzero, corrected and count and\n"
            "// out_valid rises, one clock of latency; without in_valid the outputs hold and\n"
            "// out_valid falls. rst, synchronous and active high, clears out_valid and every\n"
            "// output.\n";
    }
    return text;
}

// One always block for all syndrome bits, so that a new received block wakes the tables once in
// a simulator rather than once for every syndrome bit that changes. Its event list names
// received, its only input, outright: "@(*)" over an all-zero matrix would read nothing and
// never run.
std::string SyndromeBlock(const linearcode::ParityCheckMatrix& matrix, const Signals& signals) {
    // Affects only the layout of the source: a row with seven ones is written as five terms on the
    // first line and two on the next.
    constexpr int kTermsPerLine = 5;
    std::string text = "    always @(received) begin\n";
    const int n = matrix.length();
    // Each pass writes one complete assignment, and together they cover all the bits of the
    // syndrome. A bit left out would keep its old value in the always block, which synthesis turns
    // into a latch.
    for (int r = 1; r <= matrix.checks(); ++r) {
        // Kept as a string of its own because its length also sets the indent of the continuation
        // lines. Row r drives bit checks - r, so the first row lands on the top bit.
        const std::string lhs =
            "        " + signals.syndrome + "[" + std::to_string(matrix.checks() - r) + "] = ";
        const linearcode::Word row = matrix.row(r);
        std::string terms;
        int onLine = 0;
        // Walks from the leftmost position to the rightmost, so the terms appear in the order of
        // the row as HeaderComment describes it, column n first.
        for (int a = n; a >= 1; --a) {
            // A row is not indexed by the position number itself, so IndexOfPosition has to
            // translate a before the bit is tested.
            if (!row.test(linearcode::IndexOfPosition(n, a))) continue;
            // The line is broken only once another term is known to follow, so a row with exactly
            // five ones does not end in a dangling operator.
            if (onLine == kTermsPerLine) {  // continue under the first term
                terms += '\n';
                // Two characters less than the left side, because the "^ " that follows fills
                // them: the continued term then starts in the same column as the first.
                terms.append(lhs.size() - 2, ' ');
                terms += "^ ";
                onLine = 0;
            } else if (!terms.empty()) {
                terms += " ^ ";
            }
            terms += "received[" + std::to_string(a) + "]";
            ++onLine;
        }
        // Without a constant the statement would have nothing to the right of its equals sign. The
        // bit then reads 0 for whatever is received, which is what an empty XOR amounts to.
        if (terms.empty()) terms = "1'b0";  // an all-zero row
        text += lhs + terms + ";\n";
    }
    text += "    end\n";
    return text;
}

// Writes one table as combinational logic: a reg set by a case over the syndrome, with the index
// into the vector as the label. Only nonzero entries get a line, so the length of the text follows
// the number of syndromes that name a position.
std::string CaseTable(const std::string& name, const std::vector<std::uint8_t>& table, int checks,
                      const Signals& signals) {
    // Labels carry the exact width of the syndrome. With 11 checks, entry 10 holding 5 in the
    // first table becomes "11'h00a: DecROM_A = 8'h05;".
    const std::string address = std::to_string(checks) + "'h";
    // Rounds up to whole hexadecimal digits: 11 and 12 bits take 3, and 13 bits take 4.
    const int digits = (checks + 3) / 4;
    std::string text = "    reg [7:0] " + name + ";\n";
    text += "    always @(*) begin\n        case (" + signals.syndrome + ")\n";
    for (std::size_t s = 0; s < table.size(); ++s) {
        // A zero entry means that no position is marked, which the default branch already yields,
        // so leaving it out changes nothing in the decoding.
        if (table[s] == 0) continue;
        text += "            " + address + Hex(static_cast<unsigned>(s), digits) + ": " + name +
                " = 8'h" + Hex(table[s], 2) + ";\n";
    }
    // The default stands for the entries skipped above and has to stay: without it those syndromes
    // would leave the reg unassigned and make it a latch. In simulation it also catches a syndrome
    // with unknown bits, which matches none of the labels.
    text += "            default: " + name + " = 8'h00;\n        endcase\n    end\n";
    return text;
}

// The prefix as it stands: ReadmemhPrefixProblem has passed it.
std::string ReadmemhTables(const std::string& prefix, const Shape& shape, const Signals& signals) {
    // The highest address of a table, 2047 for 11 checks. The shift is done in 64 bits because
    // this form is not held to kMaxCaseTableChecks, so a 32-bit shift could run out of room.
    const std::string last = std::to_string((std::uint64_t{1} << shape.checks) - 1);
    std::string text;
    for (int j = 0; j < shape.tables; ++j)
        text += "    reg [7:0] dec_rom_" + Letter(j) + " [0:" + last + "];\n";
    // The files are read once, when the initial block runs at the start, and afterwards the arrays
    // are only read.
    text += "    initial begin\n";
    for (int j = 0; j < shape.tables; ++j) {
        // A prefix "rom" loads rom_a.mem into dec_rom_a. The prefix is not sent through PlainText,
        // since a replaced character would name a different file; a prefix that cannot be written
        // is refused beforehand instead.
        text += "        $readmemh(\"" + prefix + "_" + Letter(j) + ".mem\", dec_rom_" + Letter(j) +
                ");\n";
    }
    text += "    end\n";
    for (int j = 0; j < shape.tables; ++j) {
        // The wire gets the same name and 8-bit width as the reg that CaseTable declares, so
        // Correction reads DecROM_A without knowing where the table came from.
        text += "    wire [7:0] " + TableName(j) + " = dec_rom_" + Letter(j) + "[" +
                signals.syndrome + "];\n";
    }
    return text;
}

// "[32:1]" padded to the width of the widest range of the port list.
std::string Padded(const std::string& range, std::size_t width) {
    // The width must not be smaller than the range. The subtraction is unsigned, so a smaller
    // width would wrap to a huge count and the string constructor would throw. RangesOf meets this
    // by passing the largest of the sizes.
    return range + std::string(width - range.size(), ' ');
}

// The ranges of the ports, each padded to the widest.
struct Ranges {
    // The member bit holds only blanks, which keep the names of one-bit ports in the same column
    // as those of the vectors.
    std::string positions, syndrome, count, bit;
};

// With 32 positions, 11 checks and a 2-bit count the ranges are "[32:1]", "[10:0]" and "[1:0] ",
// the last padded by one blank, and the one-bit ports get six blanks.
Ranges RangesOf(const Shape& shape, int countBits) {
    // Positions count from 1 and the other two vectors from 0. The shift masks in Correction
    // depend on that: bit p - 1 of a vector declared [n:1] is element p.
    Ranges ranges{"[" + std::to_string(shape.length) + ":1]",
                  "[" + std::to_string(shape.checks - 1) + ":0]",
                  "[" + std::to_string(countBits - 1) + ":0]", ""};
    const std::size_t width =
        std::max({ranges.positions.size(), ranges.syndrome.size(), ranges.count.size()});
    // The loop goes over pointers so that the members themselves are padded; a list of the strings
    // would hold copies and leave the members as they were.
    for (std::string* range : {&ranges.positions, &ranges.syndrome, &ranges.count, &ranges.bit}) {
        *range = Padded(*range, width);
    }
    return ranges;
}

// The syndrome is a reg because SyndromeBlock assigns it in an always block, while the others are
// wires driven by assign statements. The closing parenthesis is left to the caller, unlike in
// RegisteredPortList. Each input says "wire" outright because the module is compiled under
// `default_nettype none, where a port without a net type is an error.
std::string PortList(const Shape& shape, int countBits) {
    const Ranges ranges = RangesOf(shape, countBits);
    std::string text;
    text += "    input  wire " + ranges.positions + " received,\n";
    text += "    output reg  " + ranges.syndrome + " syndrome,\n";
    text += "    output wire " + ranges.bit + " nonzero,\n";
    text += "    output wire " + ranges.positions + " corrected,\n";
    text += "    output wire " + ranges.count + " count\n";
    return text;
}

// The registered module's ports, and the combinational results its registers take.
std::string RegisteredPortList(const Shape& shape, int countBits, const Signals& next) {
    // All outputs are reg here, since RegisterStage assigns them at the clock edge.
    const Ranges ranges = RangesOf(shape, countBits);
    std::string text;
    text += "    input  wire " + ranges.bit + " clk,\n";
    text += "    input  wire " + ranges.bit + " rst,\n";
    text += "    input  wire " + ranges.bit + " in_valid,\n";
    text += "    input  wire " + ranges.positions + " received,\n";
    text += "    output reg  " + ranges.bit + " out_valid,\n";
    text += "    output reg  " + ranges.syndrome + " syndrome,\n";
    text += "    output reg  " + ranges.bit + " nonzero,\n";
    text += "    output reg  " + ranges.positions + " corrected,\n";
    text += "    output reg  " + ranges.count + " count\n";
    // The port list ends here and not in VerilogDecoderText, because the declarations that follow
    // already belong to the body of the module.
    text += ");\n";
    // These four have to be declared ahead of the logic that drives them, as `default_nettype none
    // allows no implicit nets. The syndrome is a reg for the always block of SyndromeBlock, and
    // the other three are wires for assign statements.
    text += "    reg  " + ranges.syndrome + " " + next.syndrome + ";\n";
    text += "    wire " + ranges.bit + " " + next.nonzero + ";\n";
    text += "    wire " + ranges.positions + " " + next.corrected + ";\n";
    text += "    wire " + ranges.count + " " + next.count + ";\n";
    return text;
}

// The register stage: the outputs load on a block taken with in_valid and hold otherwise, so a
// flow maps them to flip-flops with enable and synchronous reset.
std::string RegisterStage(const Shape& shape, int countBits, const Signals& next) {
    // The widths go into sized zeros such as 32'd0, so the reset values match the registers they
    // are loaded into.
    const std::string n = std::to_string(shape.length);
    const std::string r = std::to_string(shape.checks);
    const std::string c = std::to_string(countBits);
    std::string text;
    text += "    always @(posedge clk) begin\n";
    // Reset is tested first, so it wins when rst and in_valid are set at the same edge, and the
    // block offered at that edge is dropped.
    text += "        if (rst) begin\n";
    text += "            out_valid <= 1'b0;\n";
    text += "            syndrome  <= " + r + "'d0;\n";
    text += "            nonzero   <= 1'b0;\n";
    text += "            corrected <= " + n + "'d0;\n";
    text += "            count     <= " + c + "'d0;\n";
    text += "        end else begin\n";
    // Stands outside the test of in_valid on purpose of the protocol: it has to follow in_valid
    // down as well as up. Inside the branch it would be set by the first block and stay high until
    // the next reset.
    text += "            out_valid <= in_valid;\n";
    text += "            if (in_valid) begin\n";
    // The assignments are nonblocking, so all four registers take the results of the same received
    // block, settled before the edge.
    text += "                syndrome  <= " + next.syndrome + ";\n";
    text += "                nonzero   <= " + next.nonzero + ";\n";
    text += "                corrected <= " + next.corrected + ";\n";
    text += "                count     <= " + next.count + ";\n";
    text += "            end\n";
    text += "        end\n";
    text += "    end\n";
    return text;
}

// The fields, the toggle masks, corrected and count.
std::string Correction(const Shape& shape, int countBits, const Signals& signals) {
    // Writes the last step of the decoding: cut the field out of each entry, turn it into a mask
    // with at most one bit set, XOR the masks into the received block and count the fields that
    // are not zero.
    const int f = shape.fieldBits;
    // Used twice on one line below: as the range of the position wire and as the part select that
    // takes the low bits of the entry.
    const std::string field = "[" + std::to_string(f - 1) + ":0]";
    const std::string zero = std::to_string(f) + "'d0";
    // (1 << f) >> 1 over n bits holds every position a field can name below n; where a field
    // can name n itself, the mark of f = p is written as 1 << (p - 1) instead.
    const bool shiftedOut = (1 << f) - 1 >= shape.length;
    const std::string n = std::to_string(shape.length);
    std::string text;
    text += "    // The decoder's " + NumberWord(f) + "-bit position fields: ";
    // Three wordings for the bits that go unread: none for 8, the single bit 7 for a 7-bit field,
    // and a range for narrower ones, such as "bits 7..5" for 5.
    if (f == 8) {
        text += "every bit of an entry is read.\n";
    } else if (f == 7) {
        text += "bit 7 of an entry is not read.\n";
    } else {
        text += "bits 7.." + std::to_string(f) + " of an entry are not read.\n";
    }
    for (int j = 0; j < shape.tables; ++j) {
        text +=
            "    wire " + field + " position_" + Letter(j) + " = " + TableName(j) + field + ";\n";
    }
    if (shiftedOut) {
        text += "    // f = p marks received[p]; f = 0 marks nothing.\n";
    } else {
        text += "    // (1 << f) >> 1 marks received[f]; f = 0 marks nothing.\n";
    }
    for (int j = 0; j < shape.tables; ++j) {
        const std::string position = "position_" + Letter(j);
        text += "    wire [" + n + ":1] toggle_" + Letter(j) + " = ";
        // With 32 positions and a 6-bit field, position 32 gives 32'd1 << 31, the top bit, which
        // is received[32]. In the other form a 5-bit field holding 5 gives (32'd1 << 5) >> 1 = 16,
        // the fifth bit, which is received[5].
        text += shiftedOut ? position + " == " + zero + " ? " + n + "'d0 : " + n + "'d1 << (" +
                                 position + " - " + std::to_string(f) + "'d1);\n"
                           : "(" + n + "'d1 << " + position + ") >> 1;\n";
    }
    // The test of nonzero stands in front of the masks, so the entry stored for syndrome 0 has no
    // effect on the result, whatever it holds.
    text += "    assign " + signals.corrected + " = " + signals.nonzero + " ? received";
    for (int j = 0; j < shape.tables; ++j) text += " ^ toggle_" + Letter(j);
    text += " : received;\n";
    // Kept as a string because its length places the colon of the last line under the question
    // mark.
    const std::string count = "    assign " + signals.count + " = " + signals.nonzero + " ? ";
    text += count;
    for (int j = 0; j < shape.tables; ++j) {
        if (j > 0) text += " + ";
        // The comparison yields one bit, so each table adds at most 1 and the sum cannot exceed
        // the number of tables.
        const std::string named = "position_" + Letter(j) + " != " + zero;
        // Each comparison is padded with zeros to the width of count, so the terms of the sum and
        // its target agree: for a 2-bit count a term reads {1'b0, position_a != 6'd0}. A 1-bit
        // count leaves nothing to pad, and a constant of width 0 is not legal Verilog, so the bare
        // comparison is written.
        text += countBits == 1 ? "(" + named + ")"
                               : "{" + std::to_string(countBits - 1) + "'b0, " + named + "}";
    }
    // The string ends in "? ", so two characters less than its length is the column of the
    // question mark.
    text += "\n" + std::string(count.size() - 2, ' ') + ": " + std::to_string(countBits) + "'d0;\n";
    return text;
}

}  // namespace

// Returns an empty string for a name that can be used and otherwise a message that the caller can
// put its own words in front of, as VerilogDecoderText does with "module name: ". The tests run
// from cheap to specific, and each relies on the one before. Escaped identifiers, which begin with
// a backslash, are refused along with other foreign characters.
std::string VerilogIdentifierProblem(std::string_view name) {
    // IEEE 1364-2005 and the words IEEE 1800-2017 adds, in sorted order: tools that read a .v
    // file as SystemVerilog (Verilator among them) refuse those as names too.
    static constexpr std::string_view kKeywords[] = {"accept_on",
                                                     "alias",
                                                     "always",
                                                     "always_comb",
                                                     "always_ff",
                                                     "always_latch",
                                                     "and",
                                                     "assert",
                                                     "assign",
                                                     "assume",
                                                     "automatic",
                                                     "before",
                                                     "begin",
                                                     "bind",
                                                     "bins",
                                                     "binsof",
                                                     "bit",
                                                     "break",
                                                     "buf",
                                                     "bufif0",
                                                     "bufif1",
                                                     "byte",
                                                     "case",
                                                     "casex",
                                                     "casez",
                                                     "cell",
                                                     "chandle",
                                                     "checker",
                                                     "class",
                                                     "clocking",
                                                     "cmos",
                                                     "config",
                                                     "const",
                                                     "constraint",
                                                     "context",
                                                     "continue",
                                                     "cover",
                                                     "covergroup",
                                                     "coverpoint",
                                                     "cross",
                                                     "deassign",
                                                     "default",
                                                     "defparam",
                                                     "design",
                                                     "disable",
                                                     "dist",
                                                     "do",
                                                     "edge",
                                                     "else",
                                                     "end",
                                                     "endcase",
                                                     "endchecker",
                                                     "endclass",
                                                     "endclocking",
                                                     "endconfig",
                                                     "endfunction",
                                                     "endgenerate",
                                                     "endgroup",
                                                     "endinterface",
                                                     "endmodule",
                                                     "endpackage",
                                                     "endprimitive",
                                                     "endprogram",
                                                     "endproperty",
                                                     "endsequence",
                                                     "endspecify",
                                                     "endtable",
                                                     "endtask",
                                                     "enum",
                                                     "event",
                                                     "eventually",
                                                     "expect",
                                                     "export",
                                                     "extends",
                                                     "extern",
                                                     "final",
                                                     "first_match",
                                                     "for",
                                                     "force",
                                                     "foreach",
                                                     "forever",
                                                     "fork",
                                                     "forkjoin",
                                                     "function",
                                                     "generate",
                                                     "genvar",
                                                     "global",
                                                     "highz0",
                                                     "highz1",
                                                     "if",
                                                     "iff",
                                                     "ifnone",
                                                     "ignore_bins",
                                                     "illegal_bins",
                                                     "implements",
                                                     "implies",
                                                     "import",
                                                     "incdir",
                                                     "include",
                                                     "initial",
                                                     "inout",
                                                     "input",
                                                     "inside",
                                                     "instance",
                                                     "int",
                                                     "integer",
                                                     "interconnect",
                                                     "interface",
                                                     "intersect",
                                                     "join",
                                                     "join_any",
                                                     "join_none",
                                                     "large",
                                                     "let",
                                                     "liblist",
                                                     "library",
                                                     "local",
                                                     "localparam",
                                                     "logic",
                                                     "longint",
                                                     "macromodule",
                                                     "matches",
                                                     "medium",
                                                     "modport",
                                                     "module",
                                                     "nand",
                                                     "negedge",
                                                     "nettype",
                                                     "new",
                                                     "nexttime",
                                                     "nmos",
                                                     "nor",
                                                     "noshowcancelled",
                                                     "not",
                                                     "notif0",
                                                     "notif1",
                                                     "null",
                                                     "or",
                                                     "output",
                                                     "package",
                                                     "packed",
                                                     "parameter",
                                                     "pmos",
                                                     "posedge",
                                                     "primitive",
                                                     "priority",
                                                     "program",
                                                     "property",
                                                     "protected",
                                                     "pull0",
                                                     "pull1",
                                                     "pulldown",
                                                     "pullup",
                                                     "pulsestyle_ondetect",
                                                     "pulsestyle_onevent",
                                                     "pure",
                                                     "rand",
                                                     "randc",
                                                     "randcase",
                                                     "randsequence",
                                                     "rcmos",
                                                     "real",
                                                     "realtime",
                                                     "ref",
                                                     "reg",
                                                     "reject_on",
                                                     "release",
                                                     "repeat",
                                                     "restrict",
                                                     "return",
                                                     "rnmos",
                                                     "rpmos",
                                                     "rtran",
                                                     "rtranif0",
                                                     "rtranif1",
                                                     "s_always",
                                                     "s_eventually",
                                                     "s_nexttime",
                                                     "s_until",
                                                     "s_until_with",
                                                     "scalared",
                                                     "sequence",
                                                     "shortint",
                                                     "shortreal",
                                                     "showcancelled",
                                                     "signed",
                                                     "small",
                                                     "soft",
                                                     "solve",
                                                     "specify",
                                                     "specparam",
                                                     "static",
                                                     "string",
                                                     "strong",
                                                     "strong0",
                                                     "strong1",
                                                     "struct",
                                                     "super",
                                                     "supply0",
                                                     "supply1",
                                                     "sync_accept_on",
                                                     "sync_reject_on",
                                                     "table",
                                                     "tagged",
                                                     "task",
                                                     "this",
                                                     "throughout",
                                                     "time",
                                                     "timeprecision",
                                                     "timeunit",
                                                     "tran",
                                                     "tranif0",
                                                     "tranif1",
                                                     "tri",
                                                     "tri0",
                                                     "tri1",
                                                     "triand",
                                                     "trior",
                                                     "trireg",
                                                     "type",
                                                     "typedef",
                                                     "union",
                                                     "unique",
                                                     "unique0",
                                                     "unsigned",
                                                     "until",
                                                     "until_with",
                                                     "untyped",
                                                     "use",
                                                     "uwire",
                                                     "var",
                                                     "vectored",
                                                     "virtual",
                                                     "void",
                                                     "wait",
                                                     "wait_order",
                                                     "wand",
                                                     "weak",
                                                     "weak0",
                                                     "weak1",
                                                     "while",
                                                     "wildcard",
                                                     "wire",
                                                     "with",
                                                     "within",
                                                     "wor",
                                                     "xnor",
                                                     "xor"};
    // Has to come first, because front() on an empty view is undefined.
    if (name.empty()) return "the name is empty";
    // The ranges are spelled out instead of using isalpha, whose answer depends on the locale and
    // which is undefined for negative char values.
    const auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    // Digits and "$" are allowed only after the first character: "2bch" is refused here, while
    // "bch$2" passes.
    if (!letter(name.front())) {
        // A refused name can hold control characters or quotes, so it is cleaned before it goes
        // into the message. The keyword message further down needs no such step, as its name has
        // passed the character test.
        return "\"" + PlainText(std::string(name)) +
               "\" is not a Verilog identifier: it must begin with a letter or \"_\"";
    }
    for (const char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '$') {
            return "\"" + PlainText(std::string(name)) +
                   "\" is not a Verilog identifier: it may hold only letters, digits, \"_\" and "
                   "\"$\"";
        }
    }
    // The search relies on the list being sorted by byte value, so a word added in the wrong place
    // could go unfound or hide others. The underscore sorts before the lower-case letters, which
    // is why "s_always" stands ahead of "scalared". The comparison respects case, as Verilog does:
    // "Module" is accepted.
    if (std::binary_search(std::begin(kKeywords), std::end(kKeywords), name)) {
        return "\"" + std::string(name) + "\" is a keyword of Verilog or SystemVerilog";
    }
    return "";
}

// Stops at the first character that a Verilog string could not carry as it stands and names it; an
// empty result means that ReadmemhTables may paste the prefix in directly. Spaces and path
// separators are let through.
std::string ReadmemhPrefixProblem(std::string_view prefix) {
    if (prefix.empty()) return "the prefix is empty: it would name the files _a.mem and _b.mem";
    for (const char c : prefix) {
        // Keeps bytes from 0x80 up out of the control character range where char is signed, so
        // they pass.
        const auto byte = static_cast<unsigned char>(c);
        std::string what;
        if (c == '"') {
            what = "a double quote";
        } else if (c == '\\') {
            // Inside a Verilog string a backslash starts an escape, so the file name read by the
            // tool would differ from the one given.
            what = "a backslash";
        } else if (c == '\n' || c == '\r') {
            // Line breaks are control characters too, so this test has to precede the general one
            // for them to be named in words. A tab falls through to the next branch and is
            // reported as 0x09.
            what = "a line break";
        } else if (byte < 0x20 || byte == 0x7F) {
            what = "the control character 0x" + Hex(byte, 2);
        } else {
            // An acceptable character goes straight on to the next one; only a refused character
            // reaches the return below.
            continue;
        }
        return "the prefix holds " + what +
               ", which the file names in the module's $readmemh strings cannot carry";
    }
    return "";
}

// Needs just the two counts and the options, not the ROM, so a caller can ask before building the
// tables. An empty result means that the shape can be written.
std::string VerilogShapeProblem(int tables, int checks, const VerilogDecoderOptions& options) {
    // With no table, the sum that Correction writes for count would have no term and the module
    // would not parse.
    if (tables == 0) return "the code corrects no error, so its decoder has no tables";
    // The limit applies to case tables alone, since they put an entry on each line of the module.
    // With a prefix the entries stay in separate files and the module grows only with the number
    // of tables.
    if (!options.readmemhPrefix && checks > kMaxCaseTableChecks) {
        return "case tables of " + std::to_string(checks) + " syndrome bits would have up to " +
               std::to_string(std::uint64_t{1} << checks) + " lines each; beyond " +
               std::to_string(kMaxCaseTableChecks) +
               " bits the tables are read with $readmemh (--readmemh PREFIX)";
    }
    return "";
}

// Builds the ROM from the matrix and hands both to the general overload, so the bench's decoder
// gets the same checks and the same text as other codes. The ROM lives only for this call, and the
// result is a string of its own.
std::string VerilogDecoderText(const ParityMatrix& matrix, const VerilogDecoderOptions& options) {
    DecoderRom rom;
    matrixdecoder::BuildDecoderRom(matrix, rom);
    return VerilogDecoderText(matrix.matrix(), matrixdecoder::CoreRomOf(rom),
                              "the (32,21) BCH code", options);
}

// All the checks run before the first character of text is written, so a caller gets either a
// complete module or a VerilogDecoderError. The names and numbers checked here are pasted into the
// source below without further tests, so a new option that ends up in the text needs its check in
// this first part.
std::string VerilogDecoderText(const linearcode::ParityCheckMatrix& matrix,
                               const linearcode::DecoderRom& rom, std::string_view codeTitle,
                               const VerilogDecoderOptions& options) {
    if (options.readmemhPrefix) {
        const std::string problem = ReadmemhPrefixProblem(*options.readmemhPrefix);
        if (!problem.empty()) throw VerilogDecoderError(problem);
    }
    // The name is written unchanged after "module", so it has to be a plain identifier that is not
    // a keyword.
    if (const std::string problem = VerilogIdentifierProblem(options.moduleName);
        !problem.empty()) {
        throw VerilogDecoderError("module name: " + problem);
    }
    const Shape shape{matrix.length(), matrix.checks(), static_cast<int>(rom.tables.size()),
                      rom.fieldBits};
    // Comes ahead of the comparison with the ROM, so that a code without tables is reported as
    // such and not as a mismatch of field widths.
    const std::string problem = VerilogShapeProblem(shape.tables, shape.checks, options);
    if (!problem.empty()) throw VerilogDecoderError(problem);
    // The entries are declared 8 bits wide, so a wider field would select bits that do not exist,
    // and a field of 0 bits would produce the range [-1:0]. The shifts by fieldBits in the writers
    // rely on these bounds as well.
    if (rom.length != shape.length || rom.fieldBits < 1 || rom.fieldBits > 8) {
        throw VerilogDecoderError("a ROM for " + std::to_string(rom.length) +
                                  " positions with a field of " + std::to_string(rom.fieldBits) +
                                  " bits for a matrix of " + std::to_string(shape.length));
    }
    // CaseTable uses the index of an entry as the syndrome it answers to, so a table that is too
    // long would produce labels wider than the syndrome, and a short one would silently leave
    // syndromes uncorrected.
    for (const auto& table : rom.tables) {
        if (table.size() != matrix.syndromeCount()) {
            throw VerilogDecoderError("a ROM table of " + std::to_string(table.size()) +
                                      " entries for " + std::to_string(matrix.syndromeCount()) +
                                      " syndromes");
        }
    }
    // The count runs from 0 to the number of tables, as each table marks at most one position.
    const int countBits = linearcode::FieldBitsFor(shape.tables);

    // One set of names is passed to all the writers below, which is what makes the declarations,
    // the drivers and the register stage agree.
    const Signals signals = SignalsOf(options);

    std::string text = HeaderComment(matrix, shape, codeTitle, options);
    // Turns a misspelled or undeclared net into an error instead of an implicit one-bit wire.
    text += "`default_nettype none\n\n";
    // Verilator's DECLFILENAME warning fires when a module's name differs from that of its file.
    // The matching lint_on after endmodule limits the silence to this module.
    if (options.anyFileName) text += "/* verilator lint_off DECLFILENAME */\n";
    text += "module " + options.moduleName + " (\n";
    // After either branch the port list is closed and the text stands inside the module body, with
    // the names in signals declared.
    if (options.registered) {
        text += RegisteredPortList(shape, countBits, signals);
    } else {
        text += PortList(shape, countBits);
        text += ");\n";
    }
    text += SyndromeBlock(matrix, signals);
    // The reduction OR gives 1 as soon as one bit of the syndrome is set. Correction uses it to
    // switch both the corrected block and the count.
    text += "    assign " + signals.nonzero + " = |" + signals.syndrome + ";\n\n";
    // The entries are stored whole; the position fields may read only their low bits.
    text += "    /* verilator lint_off UNUSEDSIGNAL */\n";
    // Both branches declare the same 8-bit names, DecROM_A onwards, and both read the syndrome, so
    // they stand after SyndromeBlock and ahead of Correction, which reads those names.
    if (options.readmemhPrefix) {
        text += ReadmemhTables(*options.readmemhPrefix, shape, signals);
    } else {
        for (int j = 0; j < shape.tables; ++j) {
            text += CaseTable(TableName(j), rom.tables[static_cast<std::size_t>(j)], shape.checks,
                              signals);
        }
    }
    text += "    /* verilator lint_on UNUSEDSIGNAL */\n";
    text += "\n";
    text += Correction(shape, countBits, signals);
    // Written last because it only samples what the logic above has produced; the combinational
    // module already drives its ports and needs no such stage.
    if (options.registered) text += "\n" + RegisterStage(shape, countBits, signals);
    text += "endmodule\n";
    if (options.anyFileName) text += "/* verilator lint_on DECLFILENAME */\n";
    // The directive holds for whatever is compiled after it, so the usual default is put back for
    // source files that follow in the same run and rely on implicit nets.
    text += "\n`default_nettype wire\n";
    return text;
}

}  // namespace hardware
