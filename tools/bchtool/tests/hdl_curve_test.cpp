// curve --hdl and simulate --hdl: a module proven to be its table gives the figures of the ROM
// it was written from, for the bench's code and for --code; a module that is no function of the
// syndrome gives exit status 1 and no figures; and --hdl is refused beside --rom.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "bchtool_run.h"
#include "hdl_tools.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {
namespace {

class HdlCurve : public TempDirTest {};

// `line` is a copy, so the caller can run the same command once as it stands and once with the
// module's options added at the end.
std::vector<std::string> With(std::vector<std::string> line, const std::vector<std::string>& more) {
    line.insert(line.end(), more.begin(), more.end());
    return line;
}

// The JSON report without the key that names the decoder under test.
nlohmann::json Figures(const std::string& out) {
    // Output that is not JSON makes parse throw, which fails the test.
    nlohmann::json json = nlohmann::json::parse(out);
    // Erasing a key that is absent does nothing, so reports with and without a module can both go
    // through here.
    json.erase("decoderUnderTest");
    return json;
}

// These three are initialised in the order they stand, and the paths are built from kSource, so it
// has to come first.
const std::string kSource = BCH_SOURCE_DIR;
const std::string kHamming = kSource + "/examples/hamming-7-4.txt";
const std::string kHammingModule = kSource + "/examples/hamming-7-4-decoder.v";

// Every command runs twice, without and with the module, and the reports must agree in all but the
// key that Figures removes. The Hamming module is a shipped example; the bench's module is written
// by bchtool hdl first.
TEST_F(HdlCurve, AProvenModuleGivesTheFiguresOfItsTable) {
    if (!HaveHdlTools()) GTEST_SKIP() << "Yosys or Icarus Verilog is not installed";
    // --ports ties each role to the module's own port name: the received word comes in on `word`,
    // the corrected one leaves on `fixed`, and `bad` is the flag.
    const std::vector<std::string> hamming = {"--hdl",   kHammingModule,
                                              "--top",   "hamming_fix",
                                              "--ports", "received=word,corrected=fixed,flag=bad"};
    const std::string matrix = Write("m.txt", testmatrices::ReferenceMatrixFile());
    const std::string module = Path("dec.v");
    ASSERT_EQ(RunBchtoolWith({"hdl", matrix, module}).status, 0);
    const std::vector<std::string> bench = {"--hdl", module, "--top", "decoder_under_test"};
    // The simulate lines fix the seed, because the two runs can agree in their counted figures
    // only if they draw the same frames.
    const struct {
        std::vector<std::string> line;
        std::vector<std::string> module;
    } cases[] = {
        {{"curve", kHamming, "--code", "hamming-7-4", "--p", "0.01", "0.1", "0.03", "--json"},
         hamming},
        {{"simulate", kHamming, "--code", "hamming-7-4", "--p", "0.05", "--frames", "20000",
          "--seed", "7", "--json"},
         hamming},
        {{"curve", matrix, "--ebn0", "4", "8", "2", "--json"}, bench},
        {{"simulate", matrix, "--p", "0.01", "--frames", "20000", "--seed", "7", "--json"}, bench},
    };
    for (const auto& c : cases) {
        const Invocation expected = RunBchtoolWith(c.line);
        ASSERT_EQ(expected.status, 0) << expected.err;
        const Invocation run = RunBchtoolWith(With(c.line, c.module));
        ASSERT_EQ(run.status, 0) << c.line[0] << ": " << run.err;
        const nlohmann::json json = nlohmann::json::parse(run.out);
        // Equal figures alone would not show that the module was judged at all; the proof entry
        // does.
        EXPECT_EQ(json["decoderUnderTest"]["proof"], "equal") << c.line[0];
        EXPECT_EQ(Figures(run.out), Figures(expected.out)) << c.line[0] << " " << c.line[1];
    }
    // In text, the report after the lines that say how the module was judged.
    const std::vector<std::string> curve = {"curve", kHamming, "--code", "hamming-7-4",
                                            "--p",   "0.01",   "0.1",    "0.03"};
    const Invocation run = RunBchtoolWith(With(curve, hamming));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, ::testing::StartsWith("Decoder under test: Verilog module hamming_fix"));
    // The lines about the module end at the first blank line, and what follows it must be the
    // plain report to the byte.
    EXPECT_EQ(run.out.substr(run.out.find("\n\n") + 2), RunBchtoolWith(curve).out);
}

// A module that flags every block of nonzero syndrome: its rates are its own table's, not the
// matrix's ROM's. It corrects nothing, so every block with an error is a frame error.
TEST_F(HdlCurve, TheRatesAreTheModulesTable) {
    if (!HaveHdlTools()) GTEST_SKIP() << "Yosys or Icarus Verilog is not installed";
    // `fixed` passes the word on unchanged. Each reduction XOR is the parity of the bits one mask
    // picks, and `bad` is set when any of the three parities is odd.
    const std::string module = Write("detect.v", R"(module detect (
    input  wire [6:0] word,
    output wire [6:0] fixed,
    output wire       bad
);
    assign fixed = word;
    assign bad = ^(word & 7'b1110100) | ^(word & 7'b0111010) | ^(word & 7'b1101001);
endmodule
)");
    // The ports are listed in another order than for hamming_fix: each pair is found by its role,
    // not by its place.
    const std::vector<std::string> line = {
        "--code", "hamming-7-4", "--hdl",   module,
        "--top",  "detect",      "--ports", "flag=bad,received=word,corrected=fixed",
        "--json"};
    // The sweep is first, last and step: from 0.01 to 0.1 by 0.09 gives the two points counted
    // below.
    const Invocation curve =
        RunBchtoolWith(With({"curve", kHamming, "--p", "0.01", "0.1", "0.09"}, line));
    ASSERT_EQ(curve.status, 0) << curve.err;
    const nlohmann::json points = nlohmann::json::parse(curve.out)["points"];
    ASSERT_EQ(points.size(), 2u);
    for (const nlohmann::json& point : points) {
        const double p = point["crossover"];
        // A block is right only if all seven bits arrive right, so the frame rate is 1 - (1 -
        // p)^7, which is about 0.0679 at p = 0.01 and 0.5217 at p = 0.1.
        EXPECT_NEAR(point["underTest"]["frame"].get<double>(), 1 - std::pow(1 - p, 7), 1e-12);
        // The reference also puts single errors right, which at p = 0.1 lowers its frame rate to
        // about 0.15. If the matrix's ROM had been used for both, the two rates would be equal and
        // this would fail.
        EXPECT_LT(point["reference"]["frame"].get<double>(),
                  point["underTest"]["frame"].get<double>());
    }
    const Invocation simulate = RunBchtoolWith(
        With({"simulate", kHamming, "--p", "0.1", "--frames", "20000", "--seed", "3"}, line));
    ASSERT_EQ(simulate.status, 0) << simulate.err;
    const nlohmann::json json = nlohmann::json::parse(simulate.out);
    EXPECT_EQ(json["decoderUnderTest"]["top"], "detect");
    // The exact rate is compared, not the counted one, so the narrow tolerance holds whatever
    // frames the seed draws.
    EXPECT_NEAR(json["underTest"]["frame"]["exact"].get<double>(), 1 - std::pow(0.9, 7), 1e-12)
        << simulate.out;
}

// hamming_slip is in the same source file as hamming_fix, so --top alone selects the module that
// cannot be reduced to a table.
TEST_F(HdlCurve, AModuleThatIsNoFunctionOfTheSyndromeGivesNoFigures) {
    if (!HaveHdlTools()) GTEST_SKIP() << "Yosys or Icarus Verilog is not installed";
    const std::string plot = Path("plot.svg");
    for (const char* command : {"curve", "simulate"}) {
        const Invocation run =
            RunBchtoolWith({command, kHamming, "--code", "hamming-7-4", "--p", "0.01", "0.05",
                            "0.04", "--plot", plot, "--hdl", kHammingModule, "--top",
                            "hamming_slip", "--ports", "received=word,corrected=fixed,flag=bad"});
        // The status is that of a failed verdict and not of bad input: the command line is sound
        // and the module was judged.
        EXPECT_EQ(run.status, kExitVerdictFails) << command << ": " << run.err;
        EXPECT_THAT(run.out, ::testing::HasSubstr("no function of the"));
        // The word "reference" stands for the figures here: a report that went on to print rates
        // would bring it in.
        EXPECT_THAT(run.out, ::testing::Not(::testing::HasSubstr("reference")));
        // Both commands name the same plot file, so neither may have drawn it.
        EXPECT_FALSE(std::filesystem::exists(plot)) << command;
    }
}

// Neither rom.bin nor dec.v is ever written, so the refusal must come from the options alone. For
// that reason the test needs no HDL tools and is not skipped without them.
TEST_F(HdlCurve, RefusedBesideARomImage) {
    const std::string matrix = Write("m.txt", testmatrices::ReferenceMatrixFile());
    for (const char* command : {"curve", "simulate"}) {
        const Invocation run = RunBchtoolWith(
            {command, matrix, "--rom", Path("rom.bin"), "--hdl", Path("dec.v"), "--top", "m"});
        EXPECT_EQ(run.status, kExitBadInput) << command;
        EXPECT_THAT(run.err, ::testing::HasSubstr("each name the decoder under test; give one"));
    }
}

}  // namespace
}  // namespace bchtool
