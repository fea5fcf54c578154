// A registered module as the decoder under test: bchtool's own registered module, judged with
// its clock, reset and valid ports and its latency; the same with a wrong latency, and with one
// XOR term of a syndrome bit left out, which the proof over clock cycles finds.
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
