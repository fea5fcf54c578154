// compare --hdl on bchtool's own module with one table entry changed: the verdict of the changed
// table, taken from the module; survey --hdl on the hand-written Hamming decoder of examples/;
// and what --hdl refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "bchtool_run.h"
#include "hdl_tools.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {
namespace {

class HdlCompare : public TempDirTest {};

// DecROM_A at the syndrome of the single error at position 5 names position 6: that error is
// now a wrong bit toggled, on every code block, and nothing forces it.
TEST_F(HdlCompare, TheVerdictIsTheModulesTable) {
    if (!HaveHdlTools()) GTEST_SKIP() << "Yosys or Icarus Verilog is not installed";
    const std::string matrix = Write("m.txt", testmatrices::ReferenceMatrixFile());
    const std::string module = Path("dec.v");
    ASSERT_EQ(RunBchtoolWith({"hdl", matrix, module}).status, 0);
    char line[64];
    std::snprintf(line, sizeof line, "11'h%03x: DecROM_A = 8'h",
                  testmatrices::ReferenceMatrix().column(5));
    std::string text = Read(module);
    const std::size_t at = text.find(std::string(line) + "05;");
    ASSERT_NE(at, std::string::npos) << line;
    text[at + std::string(line).size() + 1] = '6';
    Write("dec.v", text);

    const Invocation run = RunBchtoolWith(
        {"compare", matrix, "--hdl", module, "--top", "decoder_under_test", "--json"});
    EXPECT_EQ(run.status, kExitVerdictFails) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["decoderUnderTest"]["proof"], "equal");
    EXPECT_EQ(json["decoderUnderTest"]["tableBlocks"], 2048);
    const nlohmann::json& single = json["singleErrors"]["disagree"];
    ASSERT_EQ(single.size(), 2u) << single.dump();  // position 32, forced, and position 5
    EXPECT_EQ(single[1]["positions"], nlohmann::json::array({5}));
    EXPECT_EQ(single[1]["forced"], false);
    EXPECT_EQ(single[1]["testToggles"], nlohmann::json::array({6}));
}

// A module proven to be the ROM decoder is surveyed as the ROM is: the same report after the line
// that says how it was judged, which goes to standard error beside a CSV.
TEST_F(HdlCompare, SurveyOfAProvenModuleIsTheRomsSurvey) {
    if (!HaveHdlTools()) GTEST_SKIP() << "Yosys or Icarus Verilog is not installed";
    const std::string source = BCH_SOURCE_DIR;
    const std::vector<std::string> survey = {"survey", source + "/examples/hamming-7-4.txt",
                                             "--code", "hamming-7-4"};
    std::vector<std::string> judged = survey;
    judged.insert(judged.end(),
                  {"--hdl", source + "/examples/hamming-7-4-decoder.v", "--top", "hamming_fix",
                   "--ports", "received=word,corrected=fixed,flag=bad"});
    for (const char* format : {"", "--csv"}) {
        std::vector<std::string> plain = survey, module = judged;
        if (*format != '\0') {
            plain.push_back(format);
            module.push_back(format);
        }
        const Invocation expected = RunBchtoolWith(plain);
        const Invocation run = RunBchtoolWith(module);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string header = *format != '\0' ? run.err : run.out;
        EXPECT_THAT(header,
                    ::testing::HasSubstr("Decoder under test: Verilog module hamming_fix in "));
        EXPECT_THAT(header, ::testing::HasSubstr("the module proven equal to bchtool's module"));
        const std::string report =
            *format != '\0' ? run.out : run.out.substr(run.out.find("\n\n") + 2);
        EXPECT_EQ(report, expected.out) << format;
    }
}

// On a terminal the proof, whose time cannot be estimated, shows its elapsed time against
// --proof-seconds on standard error and ends the line; the report is the same as without one.
TEST_F(HdlCompare, TheProofShowsItsTimeAgainstItsLimitOnATerminal) {
    if (!HaveHdlTools()) GTEST_SKIP() << "Yosys or Icarus Verilog is not installed";
    const std::string source = BCH_SOURCE_DIR;
    const std::vector<std::string> compare = {
        "compare", source + "/examples/hamming-7-4.txt",       "--code",          "hamming-7-4",
        "--hdl",   source + "/examples/hamming-7-4-decoder.v", "--top",           "hamming_fix",
        "--ports", "received=word,corrected=fixed,flag=bad",   "--proof-seconds", "60"};
    RunOptions terminal;
    terminal.progressOnTerminal = true;
    const Invocation drawn = RunBchtoolWith(compare, terminal);
    const Invocation plain = RunBchtoolWith(compare);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.out, plain.out);
    EXPECT_EQ(plain.err, "");
    EXPECT_THAT(drawn.err, ::testing::StartsWith("\rHDL proof: "));
    EXPECT_THAT(drawn.err, ::testing::EndsWith(" s of at most 60 s (--proof-seconds)\n"));
}

// A module faulty in its design is no input error: exit status 5 and the fault, on every
// judging command, with --list-ports beside it listing the ports and judging nothing.
TEST_F(HdlCompare, ADesignFaultHasItsOwnStatusAndListPortsJudgesNothing) {
    if (!HaveHdlTools()) GTEST_SKIP() << "Yosys or Icarus Verilog is not installed";
    const std::string matrix = Write("m.txt", testmatrices::ReferenceMatrixFile());
    const std::string module =
        Write("loop.v",
              "module loopy(input wire [31:0] rx, output wire [31:0] fixed,\n"
              "             output wire bad);\n"
              "    wire osc = rx == 32'h7A89C193 ? ~osc : 1'b0;\n"
              "    assign fixed = rx ^ {31'b0, osc};\n"
              "    assign bad = 1'b0;\n"
              "endmodule\n");
    const std::vector<std::string> hdl = {
        "--hdl", module, "--top", "loopy", "--ports", "received=rx,corrected=fixed,flag=bad"};
    for (const char* command : {"compare", "survey"}) {
        std::vector<std::string> line = {command, matrix};
        line.insert(line.end(), hdl.begin(), hdl.end());
        line.push_back("--json");
        const Invocation run = RunBchtoolWith(line);
        EXPECT_EQ(run.status, kExitDesignFault) << command << run.err;
        const nlohmann::json json = nlohmann::json::parse(run.out);
        EXPECT_EQ(json["decoderUnderTest"]["proof"], "design fault");
        EXPECT_THAT(json["decoderUnderTest"]["fault"].get<std::string>(),
                    ::testing::HasSubstr("combinational loop through osc (" + module + ":3)"));

        line.back() = "--list-ports";
        const Invocation listed = RunBchtoolWith(line);
        EXPECT_EQ(listed.status, kExitSuccess) << command << listed.err;
        EXPECT_THAT(listed.out, ::testing::HasSubstr("  input  rx      32 bits  received\n"
                                                     "  output fixed   32 bits  corrected\n"
                                                     "  output bad      1 bit   flag\n"));
    }
    const Invocation missing =
        RunBchtoolWith({"compare", matrix, "--hdl", module, "--top", "loopy"});
    EXPECT_EQ(missing.status, kExitBadInput);
    EXPECT_THAT(missing.err,
                ::testing::HasSubstr("has no port received; its ports: rx, fixed, bad"));
}

TEST_F(HdlCompare, RefusesWhatCannotBeJudged) {
    const std::string matrix = Write("m.txt", testmatrices::ReferenceMatrixFile());
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--hdl", Path("dec.v")}, "--hdl needs --top NAME"},
        {{"--top", "m"}, "--top requires --hdl"},
        {{"--hdl", Path("none.v"), "--top", "m"}, "none.v"},
        {{"--hdl", Path("none.v"), "--top", "m", "--ports", "count=a,flag=b"},
         "count and flag both"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> line = {"compare", matrix};
        line.insert(line.end(), c.options.begin(), c.options.end());
        const Invocation run = RunBchtoolWith(line);
        EXPECT_EQ(run.status, kExitBadInput) << c.message;
        EXPECT_THAT(run.err, ::testing::HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace bchtool
