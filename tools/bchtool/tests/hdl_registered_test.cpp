// A registered module as the decoder under test: bchtool's own registered module, judged with
// its clock, reset and valid ports and its latency; the same with a wrong latency, and with one
// XOR term of a syndrome bit left out, which the proof over clock cycles finds; and a pipeline
// whose stages disagree, found with the solver's blocks cycle by cycle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "bchtool_run.h"
#include "hdl_tools.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {
namespace {

class HdlRegistered : public TempDirTest {
protected:
    std::vector<std::string> Compare(const std::string& module, const char* latency) const {
        return {"compare",   matrix_,
                "--hdl",     module,
                "--top",     "decoder_under_test",
                "--ports",   "clock=clk,reset=rst,valid_in=in_valid,valid_out=out_valid",
                "--latency", latency,
                "--json"};
    }
    void SetUp() override {
        TempDirTest::SetUp();
        matrix_ = Write("m.txt", testmatrices::ReferenceMatrixFile());
    }
    std::string matrix_;
};

TEST_F(HdlRegistered, JudgedWithItsLatency) {
    if (!HaveHdlTools()) GTEST_SKIP() << "Yosys or Icarus Verilog is not installed";
    const std::string module = Path("dec.v");
    ASSERT_EQ(RunBchtoolWith({"hdl", matrix_, module, "--registered"}).status, 0);
    const Invocation run = RunBchtoolWith(Compare(module, "1"));
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["decoderUnderTest"]["proof"], "equal");
    EXPECT_EQ(json["decoderUnderTest"]["latency"], 1);
    EXPECT_EQ(json["decoderUnderTest"]["tableIsRom"], true);

    const Invocation late = RunBchtoolWith(Compare(module, "2"));
    EXPECT_EQ(late.status, kExitBadInput);
    EXPECT_THAT(late.err,
                ::testing::HasSubstr(
                    "out_valid rose 1 clock cycle after in_valid, not the --latency of 2"));
}

// The first syndrome bit without its last term: the module is no function of the matrix's
// syndrome, and the block the solver finds is replayed through the clocked simulation.
TEST_F(HdlRegistered, TheProofOverClockCyclesFindsAChangedTerm) {
    if (!HaveHdlTools()) GTEST_SKIP() << "Yosys or Icarus Verilog is not installed";
    const std::string module = Path("dec.v");
    ASSERT_EQ(RunBchtoolWith({"hdl", matrix_, module, "--registered"}).status, 0);
    std::string text = Read(module);
    const std::size_t first = text.find("next_syndrome[10] = ");
    ASSERT_NE(first, std::string::npos);
    const std::size_t end = text.find(';', first);
    const std::size_t term = text.rfind(" ^ ", end);
    ASSERT_GT(term, first);
    text.erase(term, end - term);
    Write("dec.v", text);

    const Invocation run = RunBchtoolWith(Compare(module, "1"));
    ASSERT_EQ(run.status, kExitVerdictFails) << run.err;
    const nlohmann::json judged = nlohmann::json::parse(run.out)["decoderUnderTest"];
    EXPECT_EQ(judged["proof"], "differ");
    const nlohmann::json& block = judged["counterexample"];
    EXPECT_NE(block["moduleCorrected"], block["tableCorrected"]) << block.dump();
    ASSERT_EQ(block["sequence"].size(), 2u) << block.dump();  // latency + 1 cycles
    EXPECT_EQ(block["sequence"][0], block["received"]);
}

// Two stages, the data taken from the first and the toggles from the block on the input: right
// while a block is held, as the table is read, wrong on blocks back to back, which the replay of
// the solver's sequence shows. A disagreement, not bad input.
TEST_F(HdlRegistered, APipelineBugIsADisagreementShownCycleByCycle) {
    if (!HaveHdlTools()) GTEST_SKIP() << "Yosys or Icarus Verilog is not installed";
    const std::string module = Path("dec.v");
    ASSERT_EQ(RunBchtoolWith({"hdl", matrix_, module}).status, 0);
    Write("dec.v",
          Read(module) +
              "module skewed(input wire clk, input wire go, input wire [32:1] rx,\n"
              "              output reg [32:1] fixed, output reg [1:0] n, output reg done);\n"
              "    wire [10:0] s;\n    wire nz;\n    wire [32:1] f;\n    wire [1:0] c;\n"
              "    decoder_under_test d(.received(rx), .syndrome(s), .nonzero(nz),\n"
              "                         .corrected(f), .count(c));\n"
              "    reg [32:1] held;\n    reg went;\n"
              "    always @(posedge clk) begin\n"
              "        held <= rx; went <= go; done <= went;\n"
              "        fixed <= held ^ f ^ rx; n <= c;\n"
              "    end\nendmodule\n");
    const Invocation run =
        RunBchtoolWith({"compare", matrix_, "--hdl", module, "--top", "skewed", "--ports",
                        "received=rx,corrected=fixed,count=n,clock=clk,valid_in=go,valid_out=done",
                        "--latency", "2"});
    EXPECT_EQ(run.status, kExitVerdictFails) << run.err;
    EXPECT_THAT(run.out, ::testing::HasSubstr("the module is not bchtool's module of that table. "
                                              "Given the blocks\n    cycle 1     "));
    EXPECT_THAT(run.out, ::testing::HasSubstr("\n    cycle 3     "));
    EXPECT_THAT(run.out,
                ::testing::HasSubstr("simulator gives in cycle 3 for the block of cycle 1"));
}

TEST_F(HdlRegistered, ControlPortsGoWithAClock) {
    const Invocation run = RunBchtoolWith(
        {"compare", matrix_, "--hdl", Path("dec.v"), "--top", "m", "--ports", "clk=clk"});
    EXPECT_EQ(run.status, kExitBadInput);
    EXPECT_THAT(run.err, ::testing::HasSubstr("unknown role \"clk\""));
    if (!HaveHdlTools()) GTEST_SKIP() << "Yosys or Icarus Verilog is not installed";
    const std::string module = Path("dec.v");
    ASSERT_EQ(RunBchtoolWith({"hdl", matrix_, module, "--registered"}).status, 0);
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{}, "port clk is an input; a combinational module takes the received block alone"},
        {{"--ports", "clock=clk,reset=rst,valid_in=in_valid"}, "needs --latency N"},
        {{"--latency", "1"}, "--latency goes with a clock port"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> line = {"compare", matrix_, "--hdl",
                                         module,    "--top", "decoder_under_test"};
        line.insert(line.end(), c.options.begin(), c.options.end());
        const Invocation refused = RunBchtoolWith(line);
        EXPECT_EQ(refused.status, kExitBadInput) << c.message;
        EXPECT_THAT(refused.err, ::testing::HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace bchtool
