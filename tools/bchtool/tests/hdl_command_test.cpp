// `bchtool hdl` with --module, --registered and --testbench: the files are the hardware library's
// texts, the testbench's vectors land beside it, and names no module or file can carry are
// refused with exit status 2.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "bchtool_run.h"
#include "hardware/rom_formats.h"
#include "hardware/verilog_decoder.h"
#include "hardware/verilog_testbench.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/table_decoder.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {
namespace {

using ::testing::HasSubstr;

// Holds the one input both tests start from; the files each run writes lie beside it in the
// temporary directory.
class HdlCommand : public TempDirTest {
protected:
    std::string ReferenceFile() { return Write("matrix.txt", testmatrices::ReferenceMatrixFile()); }
};

// The expected texts come from the hardware library with the same names and settings, so the test
// checks how bchtool passes its options on, not the Verilog itself.
TEST_F(HdlCommand, WritesTheNamedOrRegisteredModuleAndTheTestbenchBesideIt) {
    const std::string matrix = ReferenceFile();
    const linearcode::LinearCode code = linearcode::MakePreset("bch-32-21");
    const linearcode::DecoderRom rom = linearcode::BuildDecoderRom(code);
    // `name` and `registered` are what the options must come to, defaults included: without
    // --module the module is decoder_under_test, and without --registered it is not registered.
    const struct {
        std::vector<std::string> options;
        std::string name;
        bool registered;
    } cases[] = {
        {{"--module", "rx_dec"}, "rx_dec", false},
        {{"--registered"}, "decoder_under_test", true},
        {{"--module", "rx_dec", "--registered", "--testbench", Path("sim/tb.v")}, "rx_dec", true},
        {{"--testbench", Path("sim/tb.v")}, "decoder_under_test", false},
    };
    // The testbench goes to a directory other than the module's, which shows that tb.mem is put
    // beside tb.v and not beside dec.v.
    std::filesystem::create_directory(Path("sim"));
    for (const auto& c : cases) {
        std::vector<std::string> line = {"hdl", matrix, Path("dec.v")};
        line.insert(line.end(), c.options.begin(), c.options.end());
        // The cases share their output names. Files of the case before are removed, or the check
        // that no testbench was written would find the old tb.mem.
        std::filesystem::remove(Path("sim/tb.v"));
        std::filesystem::remove(Path("sim/tb.mem"));
        const Invocation run = RunBchtoolWith(line);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");

        hardware::VerilogDecoderOptions options{matrix, c.name, std::nullopt};
        options.registered = c.registered;
        options.anyFileName = true;
        EXPECT_EQ(Read(Path("dec.v")),
                  hardware::VerilogDecoderText(testmatrices::ReferenceMatrix(), options));

        // This relies on --testbench and its file being the last options of a case. A new case
        // that puts them earlier would be taken for one without a testbench.
        const bool testbench = c.options.back() == Path("sim/tb.v");
        EXPECT_EQ(std::filesystem::exists(Path("sim/tb.mem")), testbench);
        if (!testbench) continue;
        // The files are named here without their directories, although the command line gave full
        // paths.
        const hardware::VerilogTestbench bench =
            hardware::WriteVerilogTestbench(code, linearcode::DecoderOfRom(code.matrix(), rom), 2,
                                            linearcode::BuildBoundedDistanceDecoder(code),
                                            {c.name, c.registered, "tb.mem", "dec.v", "tb.v"});
        EXPECT_EQ(Read(Path("sim/tb.v")), bench.text);
        EXPECT_EQ(Read(Path("sim/tb.mem")), bench.vectors);
        // The comparisons above set bchtool against the library, so a wrong name in both would go
        // unseen. This line states the expected name itself, such as rx_dec_tb.
        EXPECT_THAT(bench.text, HasSubstr("module " + c.name + "_tb;"));
    }
}

TEST_F(HdlCommand, RefusesNamesTheModuleOrItsTestbenchCannotCarry) {
    const std::string matrix = ReferenceFile();
    // The last two cases are clashes of files: the vectors take the testbench's name with the
    // ending .mem, so a testbench called tb.mem would be its own vector file, and dec.v is already
    // the module's output.
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--module", "9lives"}, "must begin with a letter or \"_\""},
        {{"--module", "rx-dec"}, "may hold only letters, digits"},
        {{"--module", "always_ff"}, "\"always_ff\" is a keyword of Verilog or SystemVerilog"},
        {{"--module", ""}, "the name is empty"},
        {{"--testbench", "-"}, "the testbench needs a file name"},
        {{"--testbench", Path("t\"b.v")}, "cannot carry a double quote"},
        // The vectors of tb.mem would be the testbench itself.
        {{"--testbench", Path("tb.mem")}, "tb.mem"},
        {{"--testbench", Path("dec.v")}, "dec.v"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> line = {"hdl", matrix, Path("dec.v")};
        line.insert(line.end(), c.options.begin(), c.options.end());
        const Invocation run = RunBchtoolWith(line);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        // No case may leave dec.v behind, not even one where only the testbench is at fault: the
        // names are checked before the module is written.
        EXPECT_FALSE(std::filesystem::exists(Path("dec.v"))) << c.message;
    }
}

}  // namespace
}  // namespace bchtool
