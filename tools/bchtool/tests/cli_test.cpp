// The command line end to end, files included.
#include "bchtool/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "bchtool/report.h"
#include "bchtool/version.h"
#include "bchtool_run.h"
#include "matrixdecoder/rom_listing.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {

using analysis::ParityMatrix;
using matrixdecoder::DecoderRom;

namespace {

using testmatrices::MatrixFile;

class BchtoolCommand : public TempDirTest {};

TEST_F(BchtoolCommand, ListingIsByteIdenticalToTheWindowsWriter) {
    std::mt19937 random(3);
    for (const ParityMatrix& matrix :
         {testmatrices::ReferenceMatrix(), testmatrices::RandomMatrix(random)}) {
        const std::string matrixFile = Write("m.txt", MatrixFile(matrix));
        const Invocation run = RunBchtoolWith({"listing", matrixFile, Path("rom.asm")});
        ASSERT_EQ(run.status, 0) << run.err;
        DecoderRom rom;
        matrixdecoder::BuildDecoderRom(matrix, rom);
        EXPECT_EQ(Read(Path("rom.asm")), matrixdecoder::RomListingText(rom));
    }
    // The window's own form of the reference matrix file reads the same.
    const Invocation run = RunBchtoolWith(
        {"listing", Write("ref.txt", testmatrices::ReferenceMatrixFile()), Path("ref.asm")});
    ASSERT_EQ(run.status, 0) << run.err;
    DecoderRom rom;
    matrixdecoder::BuildDecoderRom(testmatrices::ReferenceMatrix(), rom);
    EXPECT_EQ(Read(Path("ref.asm")), matrixdecoder::RomListingText(rom));
}

TEST_F(BchtoolCommand, BadInputNamesFileLineAndReasonAndExits2) {
    const std::string shortLine =
        Write("short.txt", "; c\r\n" + std::string(32, '0') + "\r\n0101\r\n");
    const std::string missing = Path("missing.txt");
    const std::vector<std::vector<std::string>> commands = {
        {"listing", shortLine, Path("out.asm")}, {"check", shortLine}, {"compare", shortLine}};
    for (const auto& command : commands) {
        const Invocation run = RunBchtoolWith(command);
        EXPECT_EQ(run.status, 2) << command[0];
        EXPECT_NE(run.err.find(shortLine), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("line 3 has 4 binary digits"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << command[0];
    }
    const Invocation absent = RunBchtoolWith({"compare", missing});
    EXPECT_EQ(absent.status, 2);
    EXPECT_NE(absent.err.find("\"" + missing + "\": cannot open for reading"), std::string::npos)
        << absent.err;
    const Invocation unwritable =
        RunBchtoolWith({"listing", Write("ok.txt", MatrixFile(testmatrices::SwappedMatrix())),
                        Path("no/dir/out.asm")});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("no/dir/out.asm"), std::string::npos) << unwritable.err;
}

TEST_F(BchtoolCommand, WrongUseExits2AndHelpExits0) {
    const std::string matrix = Write("m.txt", MatrixFile(testmatrices::SwappedMatrix()));
    for (const auto& wrong :
         std::vector<std::vector<std::string>>{{},
                                               {"frobnicate"},
                                               {"check"},
                                               {"listing", matrix},
                                               {"compare", matrix, "--colour"},
                                               {"compare", matrix, "--threads", "0"},
                                               {"check", matrix, "extra"}}) {
        const Invocation run = RunBchtoolWith(wrong);
        EXPECT_EQ(run.status, 2) << (wrong.empty() ? "(nothing)" : wrong[0]);
        EXPECT_FALSE(run.err.empty());
    }
    // A first word that names no command is called what it is, not a missing subcommand.
    const Invocation unknown = RunBchtoolWith({"bogus", matrix});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown command 'bogus'"), std::string::npos) << unknown.err;

    const Invocation help = RunBchtoolWith({"compare", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--brute-force"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--map"), std::string::npos) << help.out;

    // --version needs no command.
    const Invocation version = RunBchtoolWith({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("bchtool ") + kVersion + "\n");
}

TEST_F(BchtoolCommand, CompareNamesTheErrorsWithPosition32OnTheReferenceMatrix) {
    const Invocation run =
        RunBchtoolWith({"compare", Write("ref.txt", testmatrices::ReferenceMatrixFile())});
    EXPECT_EQ(run.status, 1) << run.err;
    for (const char* line :
         {"3 (uncorrectable) matches the decoder under test's count 0 with a nonzero syndrome",
          "Single errors: 1 of 32 disagree\n"
          "  position 32: not corrected: the decoder under test reports 0 with a nonzero syndrome "
          "and toggles "
          "nothing\n",
          "  positions 32 and 31: not corrected: the decoder under test reports 1 and toggles "
          "position 31\n",
          "  positions 32 and 1: not corrected:", "Double errors: 31 of 496 disagree\n",
          "Triple errors: 0 of 4960 disagree\n",
          "1 one corrected       67108864    65011712     2097152\n"}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
    }
    const Invocation json = RunBchtoolWith(
        {"compare", "--json", Write("ref.txt", testmatrices::ReferenceMatrixFile())});
    EXPECT_EQ(json.status, 1);
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["allWeightUpToTwoAgree"], false);
    EXPECT_EQ(parsed["total"]["disagree"], 67108864u);
    EXPECT_EQ(parsed["singleErrors"]["disagree"][0]["testReport"], "uncorrectable");
    const nlohmann::json& doubles = parsed["doubleErrors"];
    EXPECT_EQ(doubles["disagreeing"], 31);
    EXPECT_EQ(doubles["disagree"][0]["positions"], nlohmann::json({32, 31}));
    EXPECT_EQ(doubles["disagree"][0]["testToggles"], nlohmann::json({31}));
    EXPECT_EQ(parsed["tripleErrors"]["disagreeing"], 0);
}

// A file name is any bytes; the JSON must still parse as UTF-8, the bad byte replaced.
TEST_F(BchtoolCommand, JsonStaysValidUtf8WhateverTheFileName) {
    const std::string name = Write("m\xff\"\\.txt", testmatrices::ReferenceMatrixFile());
    for (const char* command : {"check", "compare"}) {
        const Invocation run = RunBchtoolWith({command, "--json", name});
        ASSERT_FALSE(run.out.empty()) << command << run.err;
        nlohmann::json parsed;
        ASSERT_NO_THROW(parsed = nlohmann::json::parse(run.out)) << command << run.out;
        EXPECT_EQ(parsed["matrix"], Path("m\xEF\xBF\xBD\"\\.txt")) << command;
    }
}

TEST_F(BchtoolCommand, CompareOnSwappedColumnsCountsOverCodeBlocks) {
    const Invocation run = RunBchtoolWith(
        {"compare", Write("swapped.txt", MatrixFile(testmatrices::SwappedMatrix()))});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("the code blocks 2^1 different syndromes"), std::string::npos)
        << run.out;
    EXPECT_NE(
        run.out.find(
            "  position 30: disagree on 1048576 of 2097152 code blocks (miscorrected on 1048576"),
        std::string::npos)
        << run.out;
}

TEST_F(BchtoolCommand, CheckSaysInPlainWordsWhatIsWrong) {
    const std::string referenceFile = Write("ref.txt", testmatrices::ReferenceMatrixFile());
    const Invocation reference = RunBchtoolWith({"check", referenceFile});
    EXPECT_EQ(reference.status, 0);
    EXPECT_EQ(reference.out,
              "Matrix: " + referenceFile +
                  "\n"
                  "Code: the matrix checks the (32,21) code: every code block has syndrome 0 and "
                  "the rank is 11\n"
                  "Columns: all 32 nonzero and distinct: every single error has a syndrome of its "
                  "own\n"
                  "Double errors: all 496 have syndromes of their own, none equal to a single "
                  "error's\n"
                  "Position 32 does not fit the decoder's 5-bit position field: DecROM_A holds it "
                  "in 32 entries and DecROM_B in 0, each read as 0, so the decoder never corrects "
                  "position 32 (1 single and 31 double errors stored with it)\n");

    const std::string duplicateFile =
        Write("duplicate.txt", MatrixFile(testmatrices::DuplicateColumnMatrix()));
    const Invocation duplicate = RunBchtoolWith({"check", duplicateFile});
    EXPECT_EQ(duplicate.status, 0);
    EXPECT_EQ(duplicate.out,
              "Matrix: " + duplicateFile +
                  "\n"
                  "Code: not a parity-check matrix of the (32,21) code: the code blocks of 11 of "
                  "the 21 data bits (at positions 31, 29, 26, 23, 22, 21, 20, 18, 16, 14 and 13) "
                  "have a nonzero syndrome, so the decoder under test finds errors in error-free "
                  "blocks\n"
                  "Positions 7 and 3 share column 0x040: the ROM stores position 7 for that "
                  "syndrome, so a single error at position 3 is miscorrected at position 7\n"
                  "Double errors: 61 involve a zero or repeated column and share syndromes "
                  "through it (not listed)\n"
                  "Double errors: the other 435 have syndromes of their own, none equal to a "
                  "single error's\n"
                  "Position 32 does not fit the decoder's 5-bit position field: DecROM_A holds it "
                  "in 31 entries and DecROM_B in 0, each read as 0, so the decoder never corrects "
                  "position 32 (1 single and 30 double errors stored with it)\n");

    const Invocation swapped = RunBchtoolWith(
        {"check", "--json", Write("swapped.txt", MatrixFile(testmatrices::SwappedMatrix()))});
    EXPECT_EQ(swapped.status, 0);
    EXPECT_EQ(nlohmann::json::parse(swapped.out)["checksTheCode"], false) << swapped.out;
}

// Where a count is 1 its noun is singular: a matrix whose only nonzero column is position 32
// puts 32 into one ROM entry, and one data bit's code block has a nonzero syndrome.
TEST_F(BchtoolCommand, CheckPutsACountOfOneInTheSingular) {
    std::array<std::uint16_t, 32> columns{};
    columns[32 - 1] = 0x001;
    const Invocation run = RunBchtoolWith(
        {"check", Write("m.txt", MatrixFile(testmatrices::MatrixFromColumns(columns)))});
    EXPECT_EQ(run.status, 0);
    for (const char* part :
         {"the code block of 1 of the 21 data bits (at position 32) has a nonzero syndrome",
          "DecROM_A holds it in 1 entry and DecROM_B in 0",
          "(1 single and 0 double errors stored with it)"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\nin\n" << run.out;
    }
}

TEST(ComparisonText, NamesOneThreadInTheSingular) {
    ComparisonReport report;
    report.bruteForce = true;
    report.threads = 1;
    std::ostringstream out;
    WriteText(out, report);
    EXPECT_NE(out.str().find("each decoded by both decoders on 1 thread;"), std::string::npos)
        << out.str();
}

// The test binary has no drawing module beside it: the report stands, then a plain refusal that
// names where the module was looked for.
TEST_F(BchtoolCommand, CompareWithoutTheDrawingModuleStillReports) {
    const Invocation run = RunBchtoolWith(
        {"compare", Write("ref.txt", testmatrices::ReferenceMatrixFile()), "--map", Path("m.png")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("\nVerdict: 32 error patterns of weight 1 or 2 disagree\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("bchtool: no picture can be drawn: the drawing module"),
              std::string::npos)
        << run.err;
    const std::filesystem::path here =
        std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string places = "(looked in " + here.string() + ", " +
                               (here.parent_path() / "lib" / "bchtool").string() + " and ";
    EXPECT_NE(run.err.find(places), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("m.png")));
}

}  // namespace
}  // namespace bchtool
