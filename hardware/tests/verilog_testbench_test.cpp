// The testbench bchtool writes beside the decoder module, run in Icarus Verilog and Verilator on
// the module it was written for, where it must pass, and on modules with one fault each (a table
// entry changed, a register stage that does not hold, no latency, no reset), where it must fail
// with a non-zero exit status.
#include "hardware/verilog_testbench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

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

// A module with one entry of one case table changed: the line of `syndrome` holds `value`, a line
// added where the table held 0 under its default.
struct Mutant {
    std::string what;
    int table = 0;  // DecROM_A, DecROM_B, ...
    std::uint32_t syndrome = 0;
    unsigned value = 0;
};

// For each of the first two tables, an entry of a syndrome the module flags (no line: the
// default 0) made a position, and an entry of a syndrome it corrects made another position, each
// at a syndrome drawn with a fixed seed; on the bench's code also the 4-error syndrome 00f
// corrected at position 3.
std::vector<Mutant> MutantsOf(const linearcode::LinearCode& code) {
    const linearcode::DecoderRom rom = linearcode::BuildDecoderRom(code);
    const linearcode::TableDecoder underTest = linearcode::DecoderOfRom(code.matrix(), rom);
    const auto n = static_cast<unsigned>(code.length());
    std::mt19937 random(7);
    std::vector<Mutant> mutants;
    if (code.name() == "bch-32-21") mutants.push_back({"flagged 00f corrected at 3", 0, 0xF, 3});
    for (int j = 0; j < std::min<int>(2, static_cast<int>(rom.tables.size())); ++j) {
        const std::vector<std::uint8_t>& table = rom.tables[static_cast<std::size_t>(j)];
        std::vector<std::uint32_t> flagged, corrected;
        for (std::uint32_t s = 1; s < underTest.syndromeCount(); ++s) {
            if (underTest.report(s) == linearcode::kFlagged && table[s] == 0) flagged.push_back(s);
            if (underTest.report(s) != linearcode::kFlagged && rom.PositionOfEntry(table[s]) != 0)
                corrected.push_back(s);
        }
        const std::string name = std::string("DecROM_") + static_cast<char>('A' + j);
        EXPECT_FALSE(flagged.empty() || corrected.empty()) << name;
        if (flagged.empty() || corrected.empty()) continue;
        const std::uint32_t f = flagged[random() % flagged.size()];
        const std::uint32_t c = corrected[random() % corrected.size()];
        mutants.push_back({name + " of a flagged syndrome", j, f, f % n + 1});
        mutants.push_back({name + " of a corrected syndrome", j, c,
                           static_cast<unsigned>(rom.PositionOfEntry(table[c])) % n + 1});
    }
    return mutants;
}

// The module with the mutant's entry. With a selector K the entry is the mutant's only while the
// simulator's +mutant=K says so, else what it was: one model built runs every mutant.
std::string Mutated(const std::string& module, int checks, const Mutant& mutant,
                    std::optional<int> selector = std::nullopt) {
    const std::string table = std::string("DecROM_") + static_cast<char>('A' + mutant.table);
    const std::string line =
        "            " + std::to_string(checks) + "'h" +
        linearcode::HexDigits(mutant.syndrome, (checks + 3) / 4, linearcode::LetterCase::kLower) +
        ": " + table + " = ";
    const auto byte = [](unsigned value) {
        return "8'h" + linearcode::HexDigits(value, 2, linearcode::LetterCase::kLower);
    };
    std::string text = module;
    std::size_t at = text.find(line);
    std::string was = byte(0);
    if (at == std::string::npos) {
        at = text.find("            default: " + table + " = 8'h00;");
        EXPECT_NE(at, std::string::npos) << table;
        text.insert(at, line + byte(0) + ";\n");
    } else {
        was = text.substr(at + line.size(), 5);
    }
    const std::string value = selector ? "(mutant == " + std::to_string(*selector) + " ? " +
                                             byte(mutant.value) + " : " + was + ")"
                                       : byte(mutant.value);
    text.replace(at + line.size(), 5, value);
    if (selector && text.find("    integer mutant;") == std::string::npos) {
        text = Replaced(text, "    reg [7:0] DecROM_A;\n",
                        "    integer mutant;\n"
                        "    initial if (!$value$plusargs(\"mutant=%d\", mutant)) mutant = 0;\n"
                        "    reg [7:0] DecROM_A;\n");
    }
    return text;
}

// Each mutant fails its testbench, combinational and registered: a wrong entry anywhere in the
// tables is a vector's mismatch. The bench's code and two codes of other shapes, one table
// (hamming-8-4) and two (bch-15-7).
class MutantsOfOneEntry : public VerilogTestbenchRun,
                          public ::testing::WithParamInterface<std::tuple<std::string, bool>> {
protected:
    const linearcode::LinearCode code_ = linearcode::MakePreset(std::get<0>(GetParam()));
    const bool registered_ = std::get<1>(GetParam());
    const std::vector<Mutant> mutants_ = MutantsOf(code_);
    const Written written_ = WriteFor(code_, registered_);
};

TEST_P(MutantsOfOneEntry, FailTheTestbenchUnderIcarus) {
    if (!HaveTool("iverilog") || !HaveTool("vvp")) GTEST_SKIP() << "Icarus Verilog not installed";
    WriteBench(written_.bench);
    for (const Mutant& mutant : mutants_) {
        SCOPED_TRACE(mutant.what);
        const auto run = Icarus(Mutated(written_.module, code_.checkCount(), mutant));
        EXPECT_NE(run.status, 0) << run.output;
        EXPECT_THAT(run.output, HasSubstr("MISMATCH vector "));
        EXPECT_THAT(run.output, HasSubstr("FAIL: "));
    }
}

INSTANTIATE_TEST_SUITE_P(CodesAndForms, MutantsOfOneEntry,
                         ::testing::Combine(::testing::Values("bch-32-21", "bch-15-7",
                                                              "hamming-8-4"),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, bool>>& info) {
                             std::string name = std::get<0>(info.param);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name +
                                    (std::get<1>(info.param) ? "_Registered" : "_Combinational");
                         });

// The same mutants under Verilator, whose builds are slow: every code and form in one directory,
// so that the simulator's runtime is compiled once, and one model of each with every mutant in
// it, each chosen by +mutant=K, the model's run without it passing.
TEST_F(VerilogTestbenchRun, MutantsOfOneEntryFailTheTestbenchUnderVerilator) {
    if (!HaveTool("verilator")) GTEST_SKIP() << "Verilator not installed";
    for (const char* name : {"bch-32-21", "bch-15-7", "hamming-8-4"}) {
        const linearcode::LinearCode code = linearcode::MakePreset(name);
        const std::vector<Mutant> mutants = MutantsOf(code);
        for (const bool registered : {false, true}) {
            SCOPED_TRACE(std::string(name) + (registered ? ", registered" : ", combinational"));
            const Written written = WriteFor(code, registered);
            WriteBench(written.bench);
            std::string module = written.module;
            for (std::size_t k = 0; k < mutants.size(); ++k)
                module = Mutated(module, code.checkCount(), mutants[k], static_cast<int>(k) + 1);
            Write("dec.v", module);
            const std::string model =
                "V" + std::to_string(code.length()) + (registered ? "reg" : "comb");
            const auto build = RunInDirectory(
                dir_, "verilator --binary --Mdir obj --prefix " + model +
                          " --top-module decoder_under_test_tb dec.v tb.v -MAKEFLAGS "
                          "'OPT_FAST=-O0 OPT_SLOW=-O0 OPT_GLOBAL=-O0 -o " +
                          model + ".mk' >build.log 2>&1 || { cat build.log; false; }");
            ASSERT_EQ(build.status, 0) << build.output;
            const auto pass = RunInDirectory(dir_, "obj/" + model);
            EXPECT_EQ(pass.status, 0) << pass.output;
            EXPECT_THAT(pass.output, HasSubstr("PASS: "));
            for (std::size_t k = 0; k < mutants.size(); ++k) {
                SCOPED_TRACE(mutants[k].what);
                const auto run =
                    RunInDirectory(dir_, "obj/" + model + " +mutant=" + std::to_string(k + 1));
                EXPECT_NE(run.status, 0) << run.output;
                EXPECT_THAT(run.output, HasSubstr("MISMATCH vector "));
                EXPECT_THAT(run.output, HasSubstr("FAIL: "));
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
    // Three code blocks with every pattern of weight 0..3, a block of each syndrome, then those.
    EXPECT_EQ(bench.bench.vectorCount, 3u * (1 + 32 + 496 + 4960) + 2048 + 32);
    for (const char* line :
         {"//   vector 18515: received 80000000; reference 00000000, 1 error; decoder under "
          "test flagged\n",
          "//   vector 18546: received 80000001; reference 00000000, 2 errors; decoder under "
          "test 80000000, 1 error\n"}) {
        EXPECT_THAT(bench.bench.text, HasSubstr(line));
    }

    const Written sixBits = WriteFor(linearcode::MakeCode("poly:0x769,31,+parity"), false);
    EXPECT_EQ(sixBits.bench.disagreements, 0u);
    EXPECT_THAT(sixBits.bench.text, HasSubstr("on the zero block; they are checked"));
    EXPECT_THAT(sixBits.bench.text, HasSubstr("//   none\n"));
}

// The received block and the syndrome field of each vector of a bench.
struct VectorFields {
    linearcode::Word received;
    std::uint32_t syndrome = 0;
};

std::vector<VectorFields> FieldsOfVectors(const VerilogTestbench& bench, int n, int r,
                                          int countBits) {
    const int bits = 2 * n + r + 1 + countBits;
    std::vector<VectorFields> fields;
    std::istringstream lines(bench.vectors);
    std::string line;
    std::getline(lines, line);  // the comment
    while (std::getline(lines, line) && fields.size() < bench.vectorCount) {
        std::string binary;
        for (const char digit : line) {
            const unsigned value = std::stoul(std::string(1, digit), nullptr, 16);
            for (int b = 3; b >= 0; --b) binary += (value >> b & 1u) != 0 ? '1' : '0';
        }
        binary.erase(0, binary.size() - static_cast<std::size_t>(bits));
        VectorFields f;
        for (int i = 0; i < n; ++i)
            if (binary[static_cast<std::size_t>(i)] == '1') f.received.set(i);
        f.syndrome = static_cast<std::uint32_t>(
            std::stoul(binary.substr(static_cast<std::size_t>(2 * n), static_cast<std::size_t>(r)),
                       nullptr, 2));
        fields.push_back(f);
    }
    EXPECT_EQ(fields.size(), bench.vectorCount);
    return fields;
}

// Every syndrome has a vector up to 16 checks, so that a table entry changed anywhere fails the
// bench; a matrix of rank below r has vectors of the syndromes a block can have. Each vector's
// syndrome field is its received block's syndrome, so the vectors are the sweep they claim.
TEST(VerilogTestbench, VectorsReachEverySyndromeUpToSixteenChecks) {
    // The bench's matrix with its last row zero: rank 10, half the syndromes out of reach.
    const linearcode::LinearCode& bench = BenchCode();
    std::vector<std::uint32_t> lowRowCleared = bench.matrix().columns();
    for (std::uint32_t& column : lowRowCleared) column &= ~1u;
    const linearcode::ParityCheckMatrix rankTen(bench.checkCount(), lowRowCleared);
    const struct {
        std::string code;
        bool rankTen;
        std::size_t syndromes;
        std::string comment;
    } cases[] = {
        {"bch-32-21", false, 2048, "of each of the 2048 syndromes, so"},
        {"hamming-7-4", false, 8, "of each of the 8 syndromes, so"},
        {"bch-15-7", false, 256, "of each of the 256 syndromes, so"},
        {"golay-24-12", false, 4096, "of each of the 4096 syndromes, so"},
        {"bch-32-21", true, 1024, "(1024 of the 2048 no block has: the matrix's rank is below 11)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code + (c.rankTen ? " of rank 10" : ""));
        const linearcode::LinearCode code = linearcode::MakePreset(c.code);
        const linearcode::ParityCheckMatrix& matrix = c.rankTen ? rankTen : code.matrix();
        const linearcode::DecoderRom rom = linearcode::BuildDecoderRom(
            matrix, linearcode::CorrectableErrors(code), code.romFieldBits());
        const int tables = static_cast<int>(rom.tables.size());
        const linearcode::TableDecoder underTest = linearcode::DecoderOfRom(matrix, rom);
        const VerilogTestbench written = WriteVerilogTestbench(
            code, underTest, tables, linearcode::BuildBoundedDistanceDecoder(code),
            {"decoder_under_test", false});
        std::set<std::uint32_t> reached;
        for (const VectorFields& f : FieldsOfVectors(written, code.length(), code.checkCount(),
                                                     linearcode::FieldBitsFor(tables))) {
            EXPECT_EQ(f.syndrome, underTest.syndromeOf(f.received));
            reached.insert(f.syndrome);
        }
        EXPECT_EQ(reached.size(), c.syndromes);
        EXPECT_THAT(written.text, HasSubstr(c.comment));
    }
}

// Beyond 16 checks, a stated sample: every syndrome either decoder corrects, and 4096 flagged
// ones. The (63,45) cyclic code of 18 checks corrects 3 errors.
TEST(VerilogTestbench, VectorsSampleTheSyndromesBeyondSixteenChecks) {
    const linearcode::LinearCode code = linearcode::MakeCode("poly:0x782cf,63");
    ASSERT_EQ(code.checkCount(), 18);
    const linearcode::DecoderRom rom = linearcode::BuildDecoderRom(code);
    const int tables = static_cast<int>(rom.tables.size());
    const linearcode::TableDecoder underTest = linearcode::DecoderOfRom(code.matrix(), rom);
    const linearcode::TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
    const VerilogTestbench written =
        WriteVerilogTestbench(code, underTest, tables, reference, {"decoder_under_test", false});
    std::set<std::uint32_t> flagged, corrected;
    for (const VectorFields& f : FieldsOfVectors(written, code.length(), code.checkCount(),
                                                 linearcode::FieldBitsFor(tables))) {
        ASSERT_EQ(f.syndrome, underTest.syndromeOf(f.received));
        (underTest.report(f.syndrome) == linearcode::kFlagged &&
                 reference.report(f.syndrome) == linearcode::kFlagged
             ? flagged
             : corrected)
            .insert(f.syndrome);
    }
    std::size_t correctable = 0;
    for (std::uint32_t s = 0; s < underTest.syndromeCount(); ++s) {
        if (underTest.report(s) != linearcode::kFlagged) ++correctable;
    }
    // 1 + 63 + 1953 + 39711 patterns of weight 0..3, each alone in its coset.
    EXPECT_EQ(correctable, 41728u);
    EXPECT_EQ(corrected.size(), correctable);
    EXPECT_EQ(flagged.size(), 4096u);
    EXPECT_THAT(written.text, HasSubstr("a sample of the 262144 syndromes"));
    EXPECT_THAT(written.text, HasSubstr("each of the 41728 that the decoder under test"));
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
