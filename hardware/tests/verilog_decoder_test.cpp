// The Verilog decoder under Icarus Verilog against the C++ decoder under test: every error
// pattern of weight 0..3 on a few code blocks, and random words, on the reference matrix and on
// broken ones. Yosys confirms that the module synthesises to logic.
#include "hardware/verilog_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>

#include "blockcode/encoder.h"
#include "external_tool.h"
#include "hardware/rom_formats.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/weight_distribution.h"
#include "matrixdecoder/decoder_rom.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace hardware {
namespace {

using blockcode::CodeBits;
using hardwaretest::HaveTool;
using hardwaretest::RunInDirectory;
using matrixdecoder::DecoderRom;
using matrixdecoder::ParityMatrix;

using testmatrices::ReferenceColumns;

// The name also becomes the suffix of a test name, where only letters and digits remain, so two
// names must still differ after that.
struct NamedMatrix {
    std::string name;
    ParityMatrix matrix;
};

// The instantiation below calls this for its range and again for each name, and Tested() calls it
// too. A test knows its matrix only by index, so each call must return the same matrices in the
// same order.
std::vector<NamedMatrix> TestMatrices() {
    std::vector<NamedMatrix> matrices;
    matrices.push_back({"reference", testmatrices::ReferenceMatrix()});

    // Single errors at 3 and at 7 have the same syndrome here, so no table can tell them apart.
    // The tests ask only that the module answers as the C++ decoder does, not that the answer is
    // the error made.
    matrices.push_back({"column 3 = column 7", testmatrices::DuplicateColumnMatrix()});

    // A column that no reference column has: the code's single errors at 12 are not located.
    auto columns = ReferenceColumns();
    // The search starts at 1, so the column found is never zero; the zero column has a matrix of
    // its own below.
    std::uint16_t foreign = 1;
    while (std::find(columns.begin(), columns.end(), foreign) != columns.end()) ++foreign;
    // The columns are stored in order of position from 1, so position 12 is at index 11.
    columns[12 - 1] = foreign;
    matrices.push_back({"foreign column 12", testmatrices::MatrixFromColumns(columns)});

    // A zero column puts position 5 into DecROM_A[0], which a zero syndrome must never apply.
    columns = ReferenceColumns();
    // The columns were read afresh, so foreign column 12 does not carry over into this matrix.
    // With a zero column, flipping position 5 leaves the syndrome as it was.
    columns[5 - 1] = 0;
    matrices.push_back({"zero column 5", testmatrices::MatrixFromColumns(columns)});

    // The fixed seed makes this the same matrix in every call and every run, so a failing index
    // can be reproduced.
    std::mt19937 random(5);
    matrices.push_back({"random", testmatrices::RandomMatrix(random)});
    // With no column set, every block has syndrome 0, and the decoders are compared on that one
    // table address alone.
    matrices.push_back({"all zero", ParityMatrix{}});
    return matrices;
}

// The module's port value of a block: bit p - 1 is position p.
std::uint32_t RulerValue(const CodeBits& bits) {
    // Position 1 becomes the lowest bit and position 32 the highest, which matches the port's
    // [32:1] range: a block with only position 32 set gives 80000000.
    std::uint32_t value = 0;
    for (int p = 1; p <= 32; ++p) {
        // The shifted one is a 32-bit unsigned value because p = 32 moves it by 31 places, into
        // what would be the sign bit of an int.
        if (bits[blockcode::IndexOfPosition(p)] != 0) value |= std::uint32_t{1} << (p - 1);
    }
    return value;
}

// Received blocks: every error pattern of weight 0..3 on three random code blocks, then random
// words.
std::vector<CodeBits> ReceivedBlocks() {
    // The fixed seed gives both simulation tests the same blocks. There are 3 * (1 + 32 + 496 +
    // 4960) = 16467 blocks from the patterns and 3000 random words, 19467 in all.
    std::mt19937 random(17);
    std::vector<CodeBits> blocks;
    for (int b = 0; b < 3; ++b) {
        CodeBits code{};
        // The whole block is filled at random first, and EncodeBCH then makes it a code block in
        // place, so the fill has to come before it.
        for (auto& bit : code) bit = static_cast<std::uint8_t>(random() & 1);
        blockcode::EncodeBCH(code);
        // The block is taken by value, so each pattern is applied to the untouched code block and
        // patterns do not add up from call to call.
        const auto flip = [&](CodeBits bits, std::initializer_list<int> positions) {
            for (const int p : positions) bits[blockcode::IndexOfPosition(p)] ^= 1;
            blocks.push_back(bits);
        };
        flip(code, {});
        for (int p = 1; p <= 32; ++p) {
            flip(code, {p});
            // Each inner loop starts one past the outer position, so each set of positions comes
            // up once and no position is flipped twice, which would cancel the error.
            for (int q = p + 1; q <= 32; ++q) {
                flip(code, {p, q});
                for (int r = q + 1; r <= 32; ++r) flip(code, {p, q, r});
            }
        }
    }
    // These words are not built from a code block, so they may lie further than three errors from
    // any.
    for (int w = 0; w < 3000; ++w) {
        CodeBits bits{};
        for (auto& bit : bits) bit = static_cast<std::uint8_t>(random() & 1);
        blocks.push_back(bits);
    }
    return blocks;
}

// One line per block: received, corrected, syndrome, {nonzero, count}, in hexadecimal, as the
// C++ decoder under test decodes it.
std::string VectorsText(const ParityMatrix& matrix, const std::vector<CodeBits>& blocks) {
    // One table set, built from the matrix under test, serves all the blocks. The expected values
    // therefore follow a broken matrix as well as a good one.
    DecoderRom rom;
    matrixdecoder::BuildDecoderRom(matrix, rom);
    std::string text;
    for (const CodeBits& received : blocks) {
        // RomDecode corrects its argument in place; the copy keeps the received block for the
        // first field of the line.
        CodeBits corrected = received;
        const auto result = matrixdecoder::RomDecode(matrix, rom, corrected);
        // A line takes 24 characters and the terminator: fields of 8, 8, 3 and 1 digits, three
        // spaces and the line break. The 11 syndrome bits fit in three digits.
        char line[64];
        // The last digit mirrors {nonzero, count}: a nonzero syndrome with two errors corrected
        // gives 4 | 2 = 6, binary 110, and one that is nonzero with none corrected gives 4. The
        // count must stay below 4, or it would run into the nonzero bit.
        std::snprintf(line, sizeof line, "%08x %08x %03x %x\n", RulerValue(received),
                      RulerValue(corrected), static_cast<unsigned>(result.syndrome),
                      (result.nonzero ? 4u : 0u) | static_cast<unsigned>(result.count));
        text += line;
    }
    return text;
}

// Each line read sets the input, #1 lets the combinational outputs settle, and only then are they
// compared. The operator !== also counts an x or z bit as a difference, where != would yield x and
// the if would pass over it. Reading stops at the first line without four fields, so a short file
// shows only in the checked count. At most ten mismatches are printed, while failed counts them
// all. In this raw string the \n stays two characters, for Verilog to interpret.
constexpr char kTestbench[] = R"(module tb;
    reg  [32:1] received;
    wire [10:0] syndrome;
    wire        nonzero;
    wire [32:1] corrected;
    wire [1:0]  count;
    decoder_under_test dut(.received(received), .syndrome(syndrome), .nonzero(nonzero),
                           .corrected(corrected), .count(count));
    reg [32:1] want_corrected;
    reg [10:0] want_syndrome;
    reg [3:0]  want_flags;
    integer fd, n, checked, failed;
    initial begin
        fd = $fopen("vectors.txt", "r");
        checked = 0;
        failed = 0;
        n = $fscanf(fd, "%h %h %h %h\n", received, want_corrected, want_syndrome, want_flags);
        while (n == 4) begin
            #1;
            if (corrected !== want_corrected || syndrome !== want_syndrome ||
                {nonzero, count} !== want_flags[2:0]) begin
                failed = failed + 1;
                if (failed <= 10)
                    $display("MISMATCH received %h: corrected %h syndrome %h nonzero %b count %0d; want %h %h %h",
                             received, corrected, syndrome, nonzero, count, want_corrected,
                             want_syndrome, want_flags);
            end
            checked = checked + 1;
            n = $fscanf(fd, "%h %h %h %h\n", received, want_corrected, want_syndrome, want_flags);
        end
        $display("checked %0d failed %0d", checked, failed);
        $finish;
    end
endmodule
)";

// TempDirTest supplies Write and dir_, and the parameterised fixtures below build on this class
// for them.
class VerilogDecoder : public TempDirTest {
protected:
    // Simulates the module on the blocks and returns the testbench's summary line or the tools'
    // complaint.
    std::string Simulate(const ParityMatrix& matrix, const std::string& moduleText,
                         const std::vector<CodeBits>& blocks) {
        // The file names are a contract: the command below compiles dec.v and tb.v, and the
        // testbench opens vectors.txt relative to the directory it runs in. Tables read with
        // $readmemh must already be there when this is called.
        Write("dec.v", moduleText);
        Write("tb.v", kTestbench);
        Write("vectors.txt", VectorsText(matrix, blocks));
        // The && keeps vvp from running when compilation failed, and passes on that status. -g2001
        // holds the module to Verilog-2001, and -n makes vvp end at a $stop instead of waiting for
        // input.
        const auto run =
            RunInDirectory(dir_, "iverilog -g2001 -Wall -o sim dec.v tb.v && vvp -n sim");
        // The prefix makes sure that a failed run can never equal the summary line the tests
        // expect, whatever the tools printed.
        if (run.status != 0) return "failed: " + run.output;
        return run.output;
    }
};

// One instance per test matrix, so that ctest runs the simulations side by side.
class VerilogDecoderOnMatrix : public VerilogDecoder,
                               public ::testing::WithParamInterface<std::size_t> {
protected:
    // The static list is built once per process and outlives each test, so the returned reference
    // stays valid. at() throws on an index outside the list.
    const NamedMatrix& Tested() const {
        static const std::vector<NamedMatrix> matrices = TestMatrices();
        return matrices.at(GetParam());
    }
};

// Without a $readmemh prefix the tables are written into the module as case statements. The module
// name must be the one the testbench instantiates.
TEST_P(VerilogDecoderOnMatrix, CaseTablesEqualTheCppDecoderUnderTestInIcarusVerilog) {
    if (!HaveTool("iverilog") || !HaveTool("vvp")) GTEST_SKIP() << "Icarus Verilog not installed";
    const std::vector<CodeBits> blocks = ReceivedBlocks();
    const ParityMatrix& matrix = Tested().matrix;
    const std::string text =
        VerilogDecoderText(matrix, {"m.txt", "decoder_under_test", std::nullopt});
    // The comparison is with the complete output, so a MISMATCH line or any other text fails the
    // test. The block count in it also catches a simulation that stopped reading early.
    EXPECT_EQ(Simulate(matrix, text, blocks),
              "checked " + std::to_string(blocks.size()) + " failed 0\n");
}

// This is the same comparison with the tables in files, which have to be written before the
// simulation starts.
TEST_P(VerilogDecoderOnMatrix, ReadmemhTablesEqualTheCppDecoderUnderTestInIcarusVerilog) {
    if (!HaveTool("iverilog") || !HaveTool("vvp")) GTEST_SKIP() << "Icarus Verilog not installed";
    const std::vector<CodeBits> blocks = ReceivedBlocks();
    const ParityMatrix& matrix = Tested().matrix;
    DecoderRom rom;
    matrixdecoder::BuildDecoderRom(matrix, rom);
    // RomFileName puts the suffix before the extension, so "tables.mem" becomes names such as
    // tables_a.mem. The stem must equal the "tables" prefix given to the module below.
    for (const RomFile& file : RomFiles(rom, {RomFormat::kMem, RomLayout::kTwoTables, true})) {
        Write(RomFileName("tables.mem", file.suffix), file.contents);
    }
    const std::string text = VerilogDecoderText(matrix, {"m.txt", "decoder_under_test", "tables"});
    // This proves that the module reads its tables from the files; a module with case tables would
    // pass the simulation too.
    EXPECT_NE(text.find("$readmemh(\"tables_a.mem\", dec_rom_a);"), std::string::npos);
    EXPECT_EQ(Simulate(matrix, text, blocks),
              "checked " + std::to_string(blocks.size()) + " failed 0\n");
}

INSTANTIATE_TEST_SUITE_P(Matrices, VerilogDecoderOnMatrix,
                         ::testing::Range<std::size_t>(0, TestMatrices().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // The name is copied out because the list is a temporary: a range-for
                             // directly over its member could be left with a dangling reference.
                             const std::string matrixName = TestMatrices()[info.param].name;
                             std::string name;
                             for (const char c : matrixName) {
                                 // GoogleTest allows no spaces or signs in a test name, so "column
                                 // 3 = column 7" becomes "column3column7". The cast is needed
                                 // since isalnum is undefined for negative char values.
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                             return name;
                         });

// The file name holds a double quote and a line break, and each must come out as one question
// mark, so that the comment stays on its line.
TEST(VerilogDecoderText, TopCommentNamesTheMatrixAndTheRowsAsRead) {
    const std::string text = VerilogDecoderText(testmatrices::ReferenceMatrix(),
                                                {"data/matrix\"x\n.txt", "dec", std::nullopt});
    // A name that would end the comment line or a string comes out as plain text.
    EXPECT_NE(text.find("// file \"data/matrix?x?.txt\".\n"), std::string::npos) << text;
    // Rows are counted from the top bit of the syndrome: row 1 of 11 is syndrome[10].
    EXPECT_NE(text.find("//   row  1 (syndrome[10]): "), std::string::npos);
    EXPECT_NE(text.find("module dec ("), std::string::npos);
    EXPECT_NE(text.find("input  wire [32:1] received"), std::string::npos);
}

// The prefix goes into Verilog strings as it stands, so what a string cannot carry is refused,
// never altered into the names of files that do not exist.
TEST(VerilogDecoderText, RefusesAPrefixTheReadmemhStringsCannotCarry) {
    // Each prefix has a single fault, so the reason found can only be the one meant.
    const struct {
        std::string prefix;
        std::string reason;
    } cases[] = {{"", "the prefix is empty"}, {"rom\"x", "a double quote"},
                 {"dir\\rom", "a backslash"}, {"rom\n", "a line break"},
                 {"rom\r", "a line break"},   {"rom\tx", "the control character 0x09"}};
    // The refusal is checked twice: as the text that ReadmemhPrefixProblem returns, and as the
    // exception that stops the module from being written.
    for (const auto& c : cases) {
        EXPECT_THAT(ReadmemhPrefixProblem(c.prefix), ::testing::HasSubstr(c.reason));
        EXPECT_THROW(
            VerilogDecoderText(testmatrices::ReferenceMatrix(), {"m.txt", "dec", c.prefix}),
            VerilogDecoderError)
            << c.reason;
    }
    // A space, a slash and the two UTF-8 bytes of a non-ASCII letter are allowed and must arrive
    // unchanged, with only the table's suffix and extension added. The escape \xB6 ends before the
    // m because m is no hexadecimal digit.
    const std::string text =
        VerilogDecoderText(testmatrices::ReferenceMatrix(), {"m.txt", "dec", "out dir/r\xC3\xB6m"});
    EXPECT_NE(text.find("$readmemh(\"out dir/r\xC3\xB6m_b.mem\", dec_rom_b);"), std::string::npos);
}

// The module of another code: n positions, r syndrome bits, t tables. Against linearcode's
// DecoderOfRom, every error pattern of weight 0..2 on three code blocks and random words, for
// the code's own matrix and for one with a repeated column (whose single errors the decoder
// under test mistakes); a code of 15 checks, whose tables only $readmemh can hold, among them.
struct OtherCode {
    // This too becomes a test name, so it must stay unique once only letters and digits are left.
    std::string name;
    // The code stays unaltered even when repeatColumn is set: it still encodes the blocks and sets
    // how many errors are to be corrected.
    linearcode::LinearCode code;
    // When set, MatrixUnderTest gives position 3 the column of position 7. Entries that leave it
    // out get false.
    bool repeatColumn = false;
};

// Tests address this list by index, and it is built anew on each call, so its order has to be
// fixed.
std::vector<OtherCode> OtherCodes() {
    return {
        {"hsiao-39-32", linearcode::MakePreset("hsiao-39-32")},
        {"hsiao-39-32 column 3 = column 7", linearcode::MakePreset("hsiao-39-32"), true},
        {"hsiao-72-64", linearcode::MakePreset("hsiao-72-64")},
        // The (31,16) BCH code, g = m1 m3 m5 over GF(32): three tables of 2^15 entries.
        {"bch-31-16", linearcode::MakeCode("poly:0x8FAF,31")},
    };
}

// The columns are changed in a copy. They are stored by index, not by position, hence the
// conversion for position 3; the decoder then sees an error at 3 with the syndrome of one at 7.
linearcode::ParityCheckMatrix MatrixUnderTest(const OtherCode& c) {
    std::vector<std::uint32_t> columns = c.code.matrix().columns();
    const int n = c.code.length();
    if (c.repeatColumn) {
        columns[static_cast<std::size_t>(linearcode::IndexOfPosition(n, 3))] =
            c.code.matrix().columnOfPosition(7);
    }
    return linearcode::ParityCheckMatrix(c.code.checkCount(), columns);
}

// The module's port value of a block in hexadecimal: bit p - 1 is position p, index n - p.
std::string RulerHex(const linearcode::Word& word, int n) {
    // The highest positions come first, padded to whole digits. For n = 39 there are (39 + 3) / 4
    // = 10 digits, and the first covers positions 40 down to 37.
    std::string hex;
    for (int nibble = (n + 3) / 4 - 1; nibble >= 0; --nibble) {
        unsigned value = 0;
        for (int bit = 3; bit >= 0; --bit) {
            const int p = nibble * 4 + bit + 1;
            // The test p <= n must come first: for n = 39 the top bit would be position 40, whose
            // index is -1. Such padding bits are written as 0.
            value = value << 1 | (p <= n && word.test(linearcode::IndexOfPosition(n, p)) ? 1u : 0u);
        }
        hex += "0123456789abcdef"[value];
    }
    return hex;
}

// Patterns stop at weight 2 to keep longer codes manageable: 39 positions give 3 * (1 + 39 + 741)
// + 500 = 2843 blocks, and 72 positions give 8387.
std::vector<linearcode::Word> OtherCodeBlocks(const linearcode::LinearCode& code) {
    std::mt19937_64 random(23);
    std::vector<linearcode::Word> blocks;
    const int n = code.length();
    for (int b = 0; b < 3; ++b) {
        // Two 64-bit draws fill a word, as one would not reach all 72 positions of the longest
        // code.
        const linearcode::Word block = code.Encode(linearcode::Word(random(), random()));
        blocks.push_back(block);
        for (int i = 0; i < n; ++i) {
            // Bit takes an index, not a position. Since the loops go through all of them, the
            // patterns are the same set either way.
            blocks.push_back(block ^ linearcode::Word::Bit(i));
            for (int j = i + 1; j < n; ++j)
                blocks.push_back(block ^ linearcode::Word::Bit(i) ^ linearcode::Word::Bit(j));
        }
    }
    for (int w = 0; w < 500; ++w) {
        // The mask clears what lies beyond the code's length. RulerHex would leave such bits out,
        // and the module would then get another block than the C++ decoder.
        blocks.push_back(linearcode::Word(random(), random()) & linearcode::Word::FirstBits(n));
    }
    return blocks;
}

// This does the same work as kTestbench with the widths filled in, and a change to the protocol or
// the summary line belongs in both. The flags are read as two hexadecimal digits, and the slice
// [countBits:0] holds nonzero above count: for a count of two bits that is want_flags[2:0].
std::string OtherTestbench(int n, int r, int countBits) {
    const std::string positions = "[" + std::to_string(n) + ":1]";
    const std::string syndrome = "[" + std::to_string(r - 1) + ":0]";
    const std::string count = "[" + std::to_string(countBits - 1) + ":0]";
    return "module tb;\n"
           "    reg  " +
           positions +
           " received;\n"
           "    wire " +
           syndrome +
           " syndrome;\n"
           "    wire nonzero;\n"
           "    wire " +
           positions +
           " corrected;\n"
           "    wire " +
           count +
           " count;\n"
           "    decoder_under_test dut(.received(received), .syndrome(syndrome), "
           ".nonzero(nonzero),\n"
           "                           .corrected(corrected), .count(count));\n"
           "    reg " +
           positions +
           " want_corrected;\n"
           "    reg " +
           syndrome +
           " want_syndrome;\n"
           "    reg [7:0] want_flags;\n"
           "    integer fd, n, checked, failed;\n"
           "    initial begin\n"
           "        fd = $fopen(\"vectors.txt\", \"r\");\n"
           "        checked = 0;\n"
           "        failed = 0;\n"
           "        n = $fscanf(fd, \"%h %h %h %h\\n\", received, want_corrected, want_syndrome, "
           "want_flags);\n"
           "        while (n == 4) begin\n"
           "            #1;\n"
           "            if (corrected !== want_corrected || syndrome !== want_syndrome ||\n"
           "                {nonzero, count} !== want_flags[" +
           std::to_string(countBits) +
           ":0]) begin\n"
           "                failed = failed + 1;\n"
           "                if (failed <= 10)\n"
           "                    $display(\"MISMATCH received %h: corrected %h syndrome %h nonzero "
           "%b count %0d; want %h %h %h\",\n"
           "                             received, corrected, syndrome, nonzero, count, "
           "want_corrected,\n"
           "                             want_syndrome, want_flags);\n"
           "            end\n"
           "            checked = checked + 1;\n"
           "            n = $fscanf(fd, \"%h %h %h %h\\n\", received, want_corrected, "
           "want_syndrome, want_flags);\n"
           "        end\n"
           "        $display(\"checked %0d failed %0d\", checked, failed);\n"
           "        $finish;\n"
           "    end\n"
           "endmodule\n";
}

// Only the temporary directory of the base is used here; Simulate would take its expected values
// from matrixdecoder, which handles just the one code shape.
class VerilogDecoderOfOtherCode : public VerilogDecoder,
                                  public ::testing::WithParamInterface<std::size_t> {};

TEST_P(VerilogDecoderOfOtherCode, EqualsTheCoresDecoderOfRomInIcarusVerilog) {
    if (!HaveTool("iverilog") || !HaveTool("vvp")) GTEST_SKIP() << "Icarus Verilog not installed";
    // The element is copied because the list it comes from is a temporary that ends with this
    // statement.
    const OtherCode c = OtherCodes().at(GetParam());
    const linearcode::ParityCheckMatrix matrix = MatrixUnderTest(c);
    const int n = matrix.length();
    const int r = matrix.checks();
    // The tables come from the matrix under test, but the number of errors to correct comes from
    // the unaltered code, so a repeated column does not change the shape of the module.
    const linearcode::DecoderRom rom =
        linearcode::BuildDecoderRom(matrix, linearcode::CorrectableErrors(c.code));
    const linearcode::TableDecoder decoder = linearcode::DecoderOfRom(matrix, rom);
    // The count has to hold every value from 0 to the number of tables. The module's port must
    // have the same width, or the testbench does not fit it.
    const int countBits = linearcode::FieldBitsFor(static_cast<int>(rom.tables.size()));

    const std::vector<linearcode::Word> blocks = OtherCodeBlocks(c.code);
    std::string vectors;
    for (const linearcode::Word& received : blocks) {
        const linearcode::Decoded out = decoder.Decode(received);
        const std::uint32_t s = decoder.syndromeOf(received);
        // A block the decoder only flags counts as 0 errors corrected; that it was not clean shows
        // in the nonzero bit alone.
        const unsigned count = out.flagged() ? 0u : out.report;
        // The nonzero bit sits just above the count. With a two-bit count, two corrected errors
        // give 4 | 2, written 06, and a flagged block gives 04.
        const unsigned flags = (s != 0 ? 1u << countBits : 0u) | count;
        vectors += RulerHex(received, n) + " " + RulerHex(out.word, n) + " " +
                   blockcode::HexDigits(s, (r + 3) / 4) + " " + blockcode::HexDigits(flags, 2) +
                   "\n";
    }
    // Both table forms share this testbench and these vectors; only dec.v is replaced between the
    // rounds.
    Write("tb.v", OtherTestbench(n, r, countBits));
    Write("vectors.txt", vectors);
    const std::string expected = "checked " + std::to_string(blocks.size()) + " failed 0\n";
    const std::string title = CodeTitle(c.code);
    for (const bool readmemh : {false, true}) {
        // The code of 15 checks is beyond what the writer accepts for case tables, so it runs only
        // the $readmemh round.
        if (!readmemh && r > kMaxCaseTableChecks) continue;
        SCOPED_TRACE(readmemh ? "$readmemh" : "case tables");
        if (readmemh) {
            for (const RomFile& file :
                 RomFiles(rom, {RomFormat::kMem, RomLayout::kTwoTables, true}, title)) {
                Write(RomFileName("tables.mem", file.suffix), file.contents);
            }
        }
        // The prefix is the stem of the files just written; none selects case tables.
        const std::optional<std::string> prefix =
            readmemh ? std::optional<std::string>("tables") : std::nullopt;
        Write("dec.v",
              VerilogDecoderText(matrix, rom, title, {"m.txt", "decoder_under_test", prefix}));
        const auto run =
            RunInDirectory(dir_, "iverilog -g2001 -Wall -o sim dec.v tb.v && vvp -n sim");
        // A failed compilation or run ends the test here, before its output is compared with a
        // summary it cannot contain.
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, VerilogDecoderOfOtherCode,
                         ::testing::Range<std::size_t>(0, OtherCodes().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // The list needs a name of its own so that it lives through the loop
                             // over one of its strings.
                             const std::vector<OtherCode> codes = OtherCodes();
                             std::string name;
                             for (const char c : codes[info.param].name) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                             return name;
                         });

// An empty string from VerilogShapeProblem means the shape can be written. The limit is tested on
// both sides: 12 syndrome bits pass as case tables, while 13 would need 2^13 = 8192 lines.
TEST(VerilogDecoderText, RefusesTablesItCannotWriteAndARomThatDoesNotFit) {
    const VerilogDecoderOptions cases{"m.txt", "dec", std::nullopt};
    const VerilogDecoderOptions readmemh{"m.txt", "dec", "rom"};
    EXPECT_EQ(VerilogShapeProblem(2, 12, cases), "");
    EXPECT_THAT(VerilogShapeProblem(3, 13, cases),
                ::testing::HasSubstr("case tables of 13 syndrome bits would have up to 8192 "
                                     "lines each; beyond 12 bits the tables are read with "
                                     "$readmemh"));
    EXPECT_EQ(VerilogShapeProblem(3, 24, readmemh), "");
    EXPECT_THAT(VerilogShapeProblem(0, 4, readmemh), ::testing::HasSubstr("corrects no error"));

    // The tables are built for 22 - 16 = 6 checks and the other matrix has 39 - 32 = 7, so their
    // addresses do not match its syndromes.
    const linearcode::LinearCode code = linearcode::MakePreset("hsiao-22-16");
    linearcode::DecoderRom rom = linearcode::BuildDecoderRom(code);
    const linearcode::LinearCode other = linearcode::MakePreset("hsiao-39-32");
    EXPECT_THROW(VerilogDecoderText(other.matrix(), rom, "t", cases), VerilogDecoderError);
    // The matrix is now the right one, so the missing tables alone must cause the refusal.
    rom.tables.clear();
    EXPECT_THROW(VerilogDecoderText(code.matrix(), rom, "t", cases), VerilogDecoderError);
}

TEST(VerilogDecoderText, NamesTheCodeAndItsShapeInPortsAndComment) {
    const linearcode::LinearCode code = linearcode::MakePreset("golay-24-12");
    const std::string text = VerilogDecoderText(code.matrix(), linearcode::BuildDecoderRom(code),
                                                CodeTitle(code), {"g.txt", "dec", "rom"});
    // The numbers follow from the code: 12 checks give 2^12 = 4096 entries per table, 24 positions
    // fit in five bits, and three tables need a two-bit count. A stored position p toggles bit p -
    // 1, and 0 stands for no position. The texts are matched to the letter, spacing included, so a
    // change of layout in the writer must be repeated here.
    for (const char* expected :
         {"// Decoder under test of the (24,12) code golay-24-12, written by bchtool hdl",
          "//   row 12 (syndrome[ 0]): ", "input  wire [24:1] received,",
          "output reg  [11:0] syndrome,", "output wire [1:0]  count",
          "// DecROM_A, DecROM_B and DecROM_C are addressed by the syndrome",
          "toggle by its low five bits, 0 for none. Nothing",
          "$readmemh(\"rom_c.mem\", dec_rom_c);", "reg [7:0] dec_rom_a [0:4095];",
          "wire [24:1] toggle_c = position_c == 5'd0 ? 24'd0 : 24'd1 << (position_c - 5'd1);",
          "{1'b0, position_b != 5'd0} + {1'b0, position_c != 5'd0}\n"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

TEST_F(VerilogDecoder, SynthesisesToLogicInYosys) {
    if (!HaveTool("yosys")) GTEST_SKIP() << "Yosys not installed";
    const linearcode::LinearCode hsiao = linearcode::MakePreset("hsiao-39-32");
    const VerilogDecoderOptions options{"m.txt", "decoder_under_test", std::nullopt};
    // The third module differs from the first in this option alone, so a failure there points to
    // the register stage.
    VerilogDecoderOptions registered = options;
    registered.registered = true;
    // Between them the modules cover the reference matrix, another code's shape and the registered
    // form.
    for (const std::string& text :
         {VerilogDecoderText(testmatrices::ReferenceMatrix(), options),
          VerilogDecoderText(hsiao.matrix(), linearcode::BuildDecoderRom(hsiao), "h", options),
          VerilogDecoderText(testmatrices::ReferenceMatrix(), registered)}) {
        Write("dec.v", text);
        // check -assert fails on latches, undriven or multiply driven nets.
        const auto run = RunInDirectory(
            dir_,
            "yosys -q -p 'read_verilog dec.v; synth -top decoder_under_test; check -assert; stat'");
        // Stopping at the first failure keeps the shown output with the module that caused it, as
        // the next round overwrites dec.v.
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("$dlatch"), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace hardware
