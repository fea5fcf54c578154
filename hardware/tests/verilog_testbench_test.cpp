// The testbench bchtool writes beside the decoder module, run in Icarus Verilog and Verilator on
// the module it was written for, where it must pass, and on modules with one fault each (a table
// entry changed, a register stage that does not hold, no latency, no reset), where it must fail
// with a non-zero exit status.
#include "hardware/verilog_testbench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "external_tool.h"
#include "hardware/rom_formats.h"
#include "hardware/verilog_decoder.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/hex_text.h"
#include "linearcode/table_decoder.h"
#include "linearcode/weight_distribution.h"
#include "temp_dir.h"

namespace hardware {
namespace {

using hardwaretest::HaveTool;
using hardwaretest::RunInDirectory;
using ::testing::HasSubstr;
using ::testing::Not;

// The module and the testbench of a code's own matrix, as `bchtool hdl --testbench` writes them.
struct Written {
    std::string module;
    VerilogTestbench bench;
};

Written WriteFor(const linearcode::LinearCode& code, bool registered,
                 std::optional<std::string> readmemh = std::nullopt) {
    const linearcode::DecoderRom rom = linearcode::BuildDecoderRom(code);
    VerilogDecoderOptions options{"m.txt", "decoder_under_test", readmemh};
    options.registered = registered;
    options.anyFileName = true;
    const int tables = static_cast<int>(rom.tables.size());
    return {VerilogDecoderText(code.matrix(), rom, CodeTitle(code), options),
            WriteVerilogTestbench(code, linearcode::DecoderOfRom(code.matrix(), rom), tables,
                                  linearcode::BuildBoundedDistanceDecoder(code),
                                  {"decoder_under_test", registered, "tb.mem", "dec.v", "tb.v"})};
}

// The module with its first case entry of DecROM_A holding another position.
std::string WithOneTableEntryChanged(std::string module) {
    const std::string entry = ": DecROM_A = 8'h";
    const std::size_t at = module.find(entry);
    EXPECT_NE(at, std::string::npos);
    const std::size_t digits = at + entry.size();
    const unsigned value = std::stoul(module.substr(digits, 2), nullptr, 16) ^ 1u;
    module.replace(digits, 2, linearcode::HexDigits(value, 2, linearcode::LetterCase::kLower));
    return module;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

const linearcode::LinearCode& BenchCode() {
    static const linearcode::LinearCode code = linearcode::MakePreset("bch-32-21");
    return code;
}

class VerilogTestbenchRun : public TempDirTest {
protected:
    hardwaretest::ToolRun Icarus(const std::string& module) {
        Write("dec.v", module);
        return RunInDirectory(dir_, "iverilog -g2001 -Wall -o sim dec.v tb.v && vvp -n sim");
    }
    void WriteBench(const VerilogTestbench& bench) {
        Write("tb.v", bench.text);
        Write("tb.mem", bench.vectors);
    }
};

class IcarusOnBenchCode : public VerilogTestbenchRun, public ::testing::WithParamInterface<bool> {};

TEST_P(IcarusOnBenchCode, PassesTheModuleAndFailsOneChangedTableEntry) {
    if (!HaveTool("iverilog") || !HaveTool("vvp")) GTEST_SKIP() << "Icarus Verilog not installed";
    const Written written = WriteFor(BenchCode(), GetParam());
    WriteBench(written.bench);

    const auto pass = Icarus(written.module);
    EXPECT_EQ(pass.status, 0) << pass.output;
    EXPECT_THAT(pass.output,
                HasSubstr("PASS: " + std::to_string(written.bench.vectorCount) + " vectors\n"));
    EXPECT_THAT(pass.output, Not(HasSubstr("MISMATCH")));

    const auto fail = Icarus(WithOneTableEntryChanged(written.module));
    EXPECT_NE(fail.status, 0) << fail.output;
    EXPECT_THAT(fail.output, HasSubstr("MISMATCH vector "));
    EXPECT_THAT(fail.output, HasSubstr("FAIL: "));
    EXPECT_THAT(fail.output, Not(HasSubstr("PASS")));
}

INSTANTIATE_TEST_SUITE_P(Forms, IcarusOnBenchCode, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Registered" : "Combinational";
                         });

// Both forms, each on the module and on the changed one: four models built in one directory, so
// that the simulator's runtime is compiled once. Make's -o keeps each new model's makefile from
// rebuilding the runtime the first build left there.
TEST_F(VerilogTestbenchRun, VerilatorPassesTheModuleAndFailsOneChangedTableEntry) {
    if (!HaveTool("verilator")) GTEST_SKIP() << "Verilator not installed";
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "registered" : "combinational");
        const Written written = WriteFor(BenchCode(), registered);
        WriteBench(written.bench);
        for (const bool changed : {false, true}) {
            const std::string model =
                std::string("V") + (registered ? "reg" : "comb") + (changed ? "_changed" : "");
            Write("dec.v", changed ? WithOneTableEntryChanged(written.module) : written.module);
            const auto build = RunInDirectory(
                dir_, "verilator --binary -Wall --Mdir obj --prefix " + model +
                          " --top-module decoder_under_test_tb dec.v tb.v -MAKEFLAGS "
                          "'OPT_FAST=-O0 OPT_SLOW=-O0 OPT_GLOBAL=-O0 -o " +
                          model + ".mk' >build.log 2>&1 || { cat build.log; false; }");
            ASSERT_EQ(build.status, 0) << build.output;
            const auto run = RunInDirectory(dir_, "obj/" + model);
            if (changed) {
                EXPECT_NE(run.status, 0) << run.output;
                EXPECT_THAT(run.output, HasSubstr("MISMATCH vector "));
                EXPECT_THAT(run.output, HasSubstr("FAIL: "));
            } else {
                EXPECT_EQ(run.status, 0) << run.output;
                EXPECT_THAT(run.output,
                            HasSubstr("PASS: " + std::to_string(written.bench.vectorCount)));
            }
        }
    }
}

// Faults of the register stage, and a vectors file cut short, on a small code whose vectors run
// in a moment: each is caught where the testbench says.
TEST_F(VerilogTestbenchRun, RegisteredTestbenchCatchesFaultsOfTheStageAndOfTheVectors) {
    if (!HaveTool("iverilog") || !HaveTool("vvp")) GTEST_SKIP() << "Icarus Verilog not installed";
    const Written written = WriteFor(linearcode::MakePreset("hamming-7-4"), true);
    const struct {
        std::string fault;
        std::string from, to;  // in the module
        bool cutVectors;
        std::string caught;
    } cases[] = {
        {"none", "", "", false, "PASS: "},
        {"loads without in_valid", "            if (in_valid) begin\n", "            begin\n",
         false, "held without in_valid"},
        {"out_valid always high", "out_valid <= in_valid;", "out_valid <= 1'b1;", false,
         "held without in_valid"},
        {"no register: outputs follow received", "always @(posedge clk)", "always @(*)", false,
         "before the next vector's rising edge"},
        {"no reset", "if (rst) begin", "if (1'b0) begin", false, "after reset"},
        {"vectors file without its last line", "", "", true, "does not hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        VerilogTestbench bench = written.bench;
        if (c.cutVectors) bench.vectors.erase(bench.vectors.rfind('\n', bench.vectors.size() - 2));
        WriteBench(bench);
        const auto run =
            Icarus(c.from.empty() ? written.module : Replaced(written.module, c.from, c.to));
        EXPECT_EQ(run.status == 0, c.fault == "none") << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.caught));
    }
}

// Other shapes of the vectors: 39 positions and one table; three tables read with $readmemh,
// count two bits wide, registered.
TEST_F(VerilogTestbenchRun, PassesTheModulesOfOtherCodes) {
    if (!HaveTool("iverilog") || !HaveTool("vvp")) GTEST_SKIP() << "Icarus Verilog not installed";
    const linearcode::LinearCode golay = linearcode::MakePreset("golay-24-12");
    const linearcode::DecoderRom rom = linearcode::BuildDecoderRom(golay);
    for (const RomFile& file :
         RomFiles(rom, {RomFormat::kMem, RomLayout::kTwoTables, true}, CodeTitle(golay))) {
        Write(RomFileName("tables.mem", file.suffix), file.contents);
    }
    for (const Written& written : {WriteFor(linearcode::MakePreset("hsiao-39-32"), false),
                                   WriteFor(golay, true, "tables")}) {
        WriteBench(written.bench);
        const auto run = Icarus(written.module);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_THAT(run.output,
                    HasSubstr("PASS: " + std::to_string(written.bench.vectorCount) + " vectors"));
    }
}

// Verilator's -Wall finds nothing in the module of any form, nor in the testbench, in files
// whose names are not the modules'.
TEST_F(VerilogTestbenchRun, VerilatorLintsModuleAndTestbenchClean) {
    if (!HaveTool("verilator")) GTEST_SKIP() << "Verilator not installed";
    const linearcode::LinearCode hsiao = linearcode::MakePreset("hsiao-39-32");
    for (const Written& written : {WriteFor(BenchCode(), false), WriteFor(BenchCode(), true),
                                   WriteFor(hsiao, true, "tables")}) {
        Write("dec.v", written.module);
        Write("tb.v", written.bench.text);
        const auto module = RunInDirectory(dir_, "verilator --lint-only -Wall dec.v");
        EXPECT_EQ(module.status, 0) << module.output;
        EXPECT_EQ(module.output, "");
        const auto both = RunInDirectory(
            dir_,
            "verilator --lint-only -Wall --timing --top-module decoder_under_test_tb "
            "dec.v tb.v");
        EXPECT_EQ(both.status, 0) << both.output;
        EXPECT_EQ(both.output, "");
    }
}

// The blocks the decoders decode apart are among the vectors, listed with both results: on the
// bench's matrix, whose five-bit fields read a stored 32 as 0, the single error at 32 and the 31
// double errors with it; with six-bit fields, none.
TEST(VerilogTestbench, ListsTheBlocksOnWhichTheDecodersDisagree) {
    const Written bench = WriteFor(BenchCode(), false);
    EXPECT_EQ(bench.bench.disagreements, 32u);
    // Three code blocks with every pattern of weight 0..3, 2000 random blocks, then those.
    EXPECT_EQ(bench.bench.vectorCount, 3u * (1 + 32 + 496 + 4960) + 2000 + 32);
    for (const char* line :
         {"//   vector 18467: received 80000000; reference 00000000, 1 error; decoder under "
          "test flagged\n",
          "//   vector 18498: received 80000001; reference 00000000, 2 errors; decoder under "
          "test 80000000, 1 error\n"}) {
        EXPECT_THAT(bench.bench.text, HasSubstr(line));
    }

    const Written sixBits = WriteFor(linearcode::MakeCode("poly:0x769,31,+parity"), false);
    EXPECT_EQ(sixBits.bench.disagreements, 0u);
    EXPECT_THAT(sixBits.bench.text, HasSubstr("on the zero block; they are checked"));
    EXPECT_THAT(sixBits.bench.text, HasSubstr("//   none\n"));
}

TEST(VerilogTestbench, RefusesANameTheModuleCannotHave) {
    const linearcode::LinearCode& code = BenchCode();
    const linearcode::TableDecoder decoder = linearcode::BuildBoundedDistanceDecoder(code);
    EXPECT_THROW(WriteVerilogTestbench(code, decoder, 2, decoder, {"module", false}),
                 VerilogDecoderError);
    EXPECT_THROW(WriteVerilogTestbench(code, decoder, 2, decoder, {"dec", false, "a\"b.mem"}),
                 VerilogDecoderError);
}

TEST(VerilogIdentifierProblem, TakesSimpleIdentifiersThatAreNoKeywords) {
    for (const char* name : {"decoder_under_test", "_d", "Dec32$a", "logic_1", "dec__rom"}) {
        EXPECT_EQ(VerilogIdentifierProblem(name), "") << name;
    }
    const struct {
        std::string name;
        std::string reason;
    } refused[] = {
        {"", "the name is empty"},
        {"32dec", "must begin with a letter or \"_\""},
        {"$dec", "must begin with a letter"},
        {"dec-32", "may hold only letters, digits"},
        {"dec 32", "may hold only letters, digits"},
        {"\\dec", "must begin with a letter"},
        {"module", "\"module\" is a keyword"},
        {"wire", "is a keyword"},
        {"logic", "is a keyword"},  // SystemVerilog's
        {"xor", "is a keyword"},    // the last of the sorted list
        {"accept_on", "is a keyword"},
    };
    for (const auto& c : refused) {
        EXPECT_THAT(VerilogIdentifierProblem(c.name), HasSubstr(c.reason)) << c.name;
        VerilogDecoderOptions options{"m.txt", c.name, std::nullopt};
        EXPECT_THROW(VerilogDecoderText(matrixdecoder::ParityMatrix{}, options),
                     VerilogDecoderError)
            << c.name;
    }
}

}  // namespace
}  // namespace hardware
