// `bchtool rom` and `bchtool hdl` end to end: the files they write are the hardware library's
// texts for the ROM the window would build, and bad input is refused with exit status 2.
#include <gtest/gtest.h>

#include "bchtool_run.h"
#include "hardware/rom_formats.h"
#include "hardware/verilog_decoder.h"
#include "matrixdecoder/rom_listing.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {
namespace {

matrixdecoder::DecoderRom ReferenceRom() {
    matrixdecoder::DecoderRom rom;
    matrixdecoder::BuildDecoderRom(testmatrices::ReferenceMatrix(), rom);
    return rom;
}

class RomCommand : public TempDirTest {
protected:
    std::string ReferenceFile() { return Write("matrix.txt", testmatrices::ReferenceMatrixFile()); }
};

TEST_F(RomCommand, WritesEachFormatAndLayoutAsTheLibraryGivesIt) {
    const std::string matrix = ReferenceFile();
    const struct {
        std::vector<std::string> options;
        hardware::RomFormatOptions format;
    } cases[] = {
        {{"--format", "bin"}, {hardware::RomFormat::kBin, hardware::RomLayout::kTwoTables, false}},
        {{"--format", "ihex", "--layout", "2kx16"},
         {hardware::RomFormat::kIhex, hardware::RomLayout::kWords2K, false}},
        {{"--format", "mem", "--split"},
         {hardware::RomFormat::kMem, hardware::RomLayout::kTwoTables, true}},
        {{"--format", "coe", "--layout", "4kx8"},
         {hardware::RomFormat::kCoe, hardware::RomLayout::kOneTable4K, false}},
        {{"--format", "mif"}, {hardware::RomFormat::kMif, hardware::RomLayout::kTwoTables, false}},
        {{"--format", "vhdl"},
         {hardware::RomFormat::kVhdl, hardware::RomLayout::kTwoTables, false}},
        {{"--format", "c", "--layout", "2kx16"},
         {hardware::RomFormat::kC, hardware::RomLayout::kWords2K, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[1]);
        std::vector<std::string> line = {"rom", matrix, Path("out.rom")};
        line.insert(line.end(), c.options.begin(), c.options.end());
        const Invocation run = RunBchtoolWith(line);
        ASSERT_EQ(run.status, 0) << run.err;
        std::string names;
        for (const hardware::RomFile& file : hardware::RomFiles(ReferenceRom(), c.format)) {
            const std::string name = hardware::RomFileName(Path("out.rom"), file.suffix);
            EXPECT_EQ(Read(name), file.contents) << name;
            names += name + "\n";
        }
        EXPECT_EQ(run.out, names);  // the names written, one a line
    }
}

TEST_F(RomCommand, AsmIsByteIdenticalToTheListingCommand) {
    const std::string matrix = ReferenceFile();
    ASSERT_EQ(RunBchtoolWith({"rom", matrix, Path("rom.asm"), "--format", "asm"}).status, 0);
    ASSERT_EQ(RunBchtoolWith({"listing", matrix, Path("listing.asm")}).status, 0);
    EXPECT_EQ(Read(Path("rom.asm")), Read(Path("listing.asm")));
    EXPECT_EQ(Read(Path("rom.asm")).size(), matrixdecoder::kListingBytes);
}

TEST_F(RomCommand, RefusesBadUseAndBadInputWithExit2) {
    const std::string matrix = ReferenceFile();
    const std::string shortLine =
        Write("short.txt", "; c\r\n" + std::string(32, '0') + "\r\n0101\r\n");
    const struct {
        std::vector<std::string> line;
        std::string message;
    } cases[] = {
        {{"rom", matrix, Path("o"), "--format", "hex"},
         "unknown format \"hex\"; the formats are bin, ihex, mem, coe, mif, vhdl, c, asm"},
        {{"rom", matrix, Path("o"), "--format", "bin", "--layout", "8kx8"},
         "unknown layout \"8kx8\"; the layouts are 2x2kx8, 4kx8, 2kx16"},
        {{"rom", matrix, Path("o"), "--format", "asm", "--layout", "4kx8"},
         "the asm listing has the 2x2kx8 layout only"},
        {{"rom", matrix, Path("o"), "--format", "vhdl", "--split"},
         "the vhdl format holds both tables in one file"},
        {{"rom", shortLine, Path("o"), "--format", "bin"}, "line 3 has 4 binary digits"},
        {{"hdl", shortLine, Path("o.v")}, "line 3 has 4 binary digits"},
        {{"rom", matrix, Path("no/dir/o.bin"), "--format", "bin"}, "no/dir/o.bin"},
        {{"hdl", matrix, Path("no/dir/o.v")}, "no/dir/o.v"},
        {{"rom", matrix, matrix, "--format", "bin"}, "matrix file it is built from"},
        {{"hdl", matrix, matrix}, "matrix file it is built from"},
    };
    for (const auto& c : cases) {
        const Invocation run = RunBchtoolWith(c.line);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
    EXPECT_EQ(Read(matrix), testmatrices::ReferenceMatrixFile());
    EXPECT_FALSE(std::filesystem::exists(Path("o")));
    EXPECT_EQ(RunBchtoolWith({"rom", matrix, Path("o")}).status, 2);  // --format is required
}

TEST_F(RomCommand, HdlWritesTheModuleForTheMatrixNamingItsFile) {
    const std::string matrix = ReferenceFile();
    for (const std::optional<std::string>& prefix : {std::optional<std::string>(), {"tables"}}) {
        std::vector<std::string> line = {"hdl", matrix, Path("dec.v")};
        if (prefix) line.insert(line.end(), {"--readmemh", *prefix});
        const Invocation run = RunBchtoolWith(line);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Read(Path("dec.v")),
                  hardware::VerilogDecoderText(testmatrices::ReferenceMatrix(),
                                               {matrix, "decoder_under_test", prefix}));
        EXPECT_NE(Read(Path("dec.v")).find(matrix), std::string::npos);
    }
}

}  // namespace
}  // namespace bchtool
