// Every file a command writes goes through the one writer and is checked before the command
// runs: never over the matrix it reads (links resolved), never twice in one command, never under
// an empty name, never over a file a Verilog module under test reads itself; the report goes to
// -o FILE through the same writer; a split pair changes together or not at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "bchtool_run.h"
#include "hdl_tools.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {
namespace {

namespace fs = std::filesystem;

class OutputFiles : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        matrix_ = Write("m.txt", testmatrices::ReferenceMatrixFile());
        fs::create_symlink("m.txt", dir_ / "link-to-m.txt");
    }
    std::string matrix_;
};

TEST_F(OutputFiles, NoOutputReplacesAnInputOrAnotherOutputOrHasNoName) {
    const std::string link = Path("link-to-m.txt");
    const std::string png = Path("p.png");
    const struct {
        std::vector<std::string> line;
        std::string message;
    } cases[] = {
        {{"curve", matrix_, "--plot", matrix_},
         "the error-rate plot would overwrite the matrix file it is built from"},
        {{"compare", matrix_, "--map", link},
         "the agreement map would overwrite the matrix file it is built from"},
        {{"check", matrix_, "-o", link}, "the report would overwrite the matrix file"},
        {{"rom", matrix_, Path("r.mem"), "--format", "mem", "--split", "-o", Path("r_b.mem")},
         "not expected"},  // rom prints no report to redirect
        {{"curve", matrix_, "--plot", png, "--output", png},
         "the report and the error-rate plot (\"" + png + "\") would be the same file"},
        {{"curve", matrix_, "--plot", ""}, "No file name is set for the error-rate plot"},
        {{"compare", matrix_, "--map", ""}, "No file name is set for the agreement map"},
        {{"survey", matrix_, "-o", ""}, "No file name is set for the report"},
        {{"rom", matrix_, "", "--format", "bin"}, "No file name is set for the ROM file"},
        {{"curve", matrix_, "--plot", "-", "-o", "/dev/stdout"},
         "the report and the error-rate plot cannot both go to standard output"},
        {{"rom", matrix_, "-", "--format", "mem", "--split"},
         "--split writes two files; - is a standard stream, which can take only one"},
    };
    for (const auto& c : cases) {
        const Invocation run = RunBchtoolWith(c.line);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
    EXPECT_EQ(Read(matrix_), testmatrices::ReferenceMatrixFile());
    EXPECT_FALSE(fs::exists(png));
    EXPECT_FALSE(fs::exists(Path("r_a.mem")));
}

// Two names of one file still to be made, through a linked directory, are one output: the second
// would replace the first.
TEST_F(OutputFiles, TwoNamesOfOneNewFileThroughALinkedDirectoryAreOneOutput) {
    fs::create_directory(dir_ / "sub");
    fs::create_directory_symlink("sub", dir_ / "sub2");
    fs::create_directory_symlink(".", dir_ / "dl");
    const struct {
        std::vector<std::string> line;
        std::string message;
    } cases[] = {
        {{"compare", matrix_, "--map", Path("sub/x.png"), "-o", Path("sub2/x.png")},
         "the report and the agreement map (\"" + Path("sub/x.png") + "\") would be the same file"},
        {{"hdl", matrix_, Path("dl/tb.mem"), "--testbench", Path("tb.v")},
         "the testbench vectors and the Verilog file (\"" + Path("dl/tb.mem") +
             "\") would be the same file"},
    };
    for (const auto& c : cases) {
        const Invocation run = RunBchtoolWith(c.line);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::is_empty(dir_ / "sub"));
    EXPECT_FALSE(fs::exists(Path("tb.v")));
    EXPECT_FALSE(fs::exists(Path("tb.mem")));
}

// A Verilog decoder of the (7,4) Hamming code whose corrections are a ROM it reads with
// $readmemh: the ROM named by a parameter, its width in an `include file, and an unused memory
// named by a relative name that Yosys finds beside the module. None of them may be an output.
TEST_F(OutputFiles, NoOutputReplacesAFileTheModuleReads) {
    if (!HaveHdlTools()) GTEST_SKIP() << "Yosys or Icarus Verilog is not installed";
    const std::string code = std::string(BCH_SOURCE_DIR) + "/examples/hamming-7-4.txt";
    const std::string rom = Write("fix.mem", "00\n01\n02\n08\n04\n40\n10\n20\n");
    const std::string width = Write("width.vh", "localparam N = 7;\n");
    Write("spare.mem", "0\n");
    std::string text = R"(module rom_dec #(parameter FIX = "ROM") (
    input wire [6:0] word, output wire [6:0] fixed, output wire bad);
`include "WIDTH"
    reg [N-1:0] toggle [0:7];
    reg [0:0] spare [0:0];
    initial $readmemh(FIX, toggle);
    initial $readmemb("spare.mem", spare);
    wire [2:0] s = {^(word & 7'b1110100), ^(word & 7'b0111010), ^(word & 7'b1101001)};
    assign fixed = word ^ toggle[s];
    assign bad = 1'b0;
endmodule
)";
    text.replace(text.find("ROM"), 3, rom);
    text.replace(text.find("WIDTH"), 5, width);
    const std::string module = Write("rom_dec.v", text);
    const std::vector<std::string> judge = {
        "--code", "hamming-7-4", "--hdl",   module,
        "--top",  "rom_dec",     "--ports", "received=word,corrected=fixed,flag=bad"};
    const auto line = [&](std::vector<std::string> words) {
        words.insert(words.end(), judge.begin(), judge.end());
        return words;
    };
    const Invocation judged = RunBchtoolWith(line({"compare", code}));
    ASSERT_EQ(judged.status, 0) << judged.err;

    fs::create_directory_symlink(".", dir_ / "here");
    for (const std::vector<std::string>& refused :
         {line({"compare", code, "-o", rom}), line({"compare", code, "-o", Path("here/fix.mem")}),
          line({"survey", code, "-o", width}), line({"curve", code, "--plot", Path("spare.mem")}),
          line({"simulate", code, "--frames", "10", "-o", rom})}) {
        const Invocation run = RunBchtoolWith(refused);
        EXPECT_EQ(run.status, 2) << refused[3];
        EXPECT_NE(run.err.find("would overwrite the file it reads"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Read(rom), "00\n01\n02\n08\n04\n40\n10\n20\n");
    EXPECT_EQ(Read(width), "localparam N = 7;\n");
    EXPECT_EQ(Read(Path("spare.mem")), "0\n");
}

TEST_F(OutputFiles, TheReportGoesToTheOutputFileAsAWhole) {
    const Invocation toTerminal = RunBchtoolWith({"survey", matrix_, "--json"});
    ASSERT_EQ(toTerminal.status, 0) << toTerminal.err;
    Write("survey.json", "an older, longer report that must not show through at the end");
    const Invocation toFile =
        RunBchtoolWith({"survey", matrix_, "--json", "-o", Path("survey.json")});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(Read(Path("survey.json")), toTerminal.out);

    // compare's verdict is its exit status, whether the report goes to a file or not.
    const Invocation compare = RunBchtoolWith({"compare", matrix_, "--output", Path("c.txt")});
    EXPECT_EQ(compare.status, RunBchtoolWith({"compare", matrix_}).status);
    EXPECT_EQ(Read(Path("c.txt")), RunBchtoolWith({"compare", matrix_}).out);
}

TEST_F(OutputFiles, ASplitPairIsWrittenWholeOrNotAtAll) {
    Write("r_a.mem", "old a");
    fs::create_directory(dir_ / "r_b.mem");  // cannot be replaced by a file
    const Invocation refused =
        RunBchtoolWith({"rom", matrix_, Path("r.mem"), "--format", "mem", "--split"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("r_b.mem\": cannot write: Is a directory"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(Read(Path("r_a.mem")), "old a");

    fs::remove(dir_ / "r_b.mem");
    const Invocation written =
        RunBchtoolWith({"rom", matrix_, Path("r.mem"), "--format", "mem", "--split"});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, Path("r_a.mem") + "\n" + Path("r_b.mem") + "\n");
    EXPECT_NE(Read(Path("r_a.mem")), "old a");
    EXPECT_EQ(Read(Path("r_b.mem")).size(), Read(Path("r_a.mem")).size());
}

}  // namespace
}  // namespace bchtool
