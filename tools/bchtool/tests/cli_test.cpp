// The command line end to end, files included.
#include "bchtool/cli.h"

#include <gtest/gtest.h>

#include <QImage>
#include <random>
#include <sstream>

#include "bchtool/agreement_map.h"
#include "blockcode/reference_decoder.h"
#include "matrixdecoder/rom_listing.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {

using namespace analysis;  // TEMP
namespace {

struct Invocation {
    int status;
    std::string out;
    std::string err;
};

Invocation Bchtool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "bchtool");
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = RunBchtool(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

// A matrix file in the window's format: data line r is row r, column 1 first.
std::string MatrixFile(const ParityMatrix& matrix) {
    std::string text = "; test matrix\r\n";
    for (int r = 1; r <= 11; ++r) {
        for (const auto entry : matrix.row(r)) text += entry ? '1' : '0';
        text += "\r\n";
    }
    return text;
}

ParityMatrix SwappedColumns() {
    std::array<std::uint16_t, 32> columns{};
    for (int a = 1; a <= 32; ++a) columns[a - 1] = blockcode::RefColumnSyndromes[32 - a];
    std::swap(columns[30 - 1], columns[14 - 1]);
    return testmatrices::MatrixFromColumns(columns);
}

class BchtoolCommand : public TempDirTest {};

TEST_F(BchtoolCommand, ListingIsByteIdenticalToTheWindowsWriter) {
    std::mt19937 random(3);
    for (const ParityMatrix& matrix :
         {testmatrices::ReferenceMatrix(), testmatrices::RandomMatrix(random)}) {
        const std::string matrixFile = Write("m.txt", MatrixFile(matrix));
        const Invocation run = Bchtool({"listing", matrixFile, Path("rom.asm")});
        ASSERT_EQ(run.status, 0) << run.err;
        DecoderRom rom;
        matrixdecoder::BuildDecoderRom(matrix, rom);
        EXPECT_EQ(Read(Path("rom.asm")), matrixdecoder::RomListingText(rom));
    }
    // The window's own form of the reference matrix file reads the same.
    const Invocation run = Bchtool(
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
        const Invocation run = Bchtool(command);
        EXPECT_EQ(run.status, 2) << command[0];
        EXPECT_NE(run.err.find(shortLine), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("line 3 has 4 binary digits"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << command[0];
    }
    const Invocation absent = Bchtool({"compare", missing});
    EXPECT_EQ(absent.status, 2);
    EXPECT_NE(absent.err.find("\"" + missing + "\": cannot open for reading"), std::string::npos)
        << absent.err;
    const Invocation unwritable =
        Bchtool({"listing", Write("ok.txt", MatrixFile(SwappedColumns())), Path("no/dir/out.asm")});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("no/dir/out.asm"), std::string::npos) << unwritable.err;
}

TEST_F(BchtoolCommand, WrongUseExits2AndHelpExits0) {
    const std::string matrix = Write("m.txt", MatrixFile(SwappedColumns()));
    for (const auto& wrong :
         std::vector<std::vector<std::string>>{{},
                                               {"frobnicate"},
                                               {"check"},
                                               {"listing", matrix},
                                               {"compare", matrix, "--colour"},
                                               {"compare", matrix, "--threads", "0"},
                                               {"check", matrix, "extra"}}) {
        const Invocation run = Bchtool(wrong);
        EXPECT_EQ(run.status, 2) << (wrong.empty() ? "(nothing)" : wrong[0]);
        EXPECT_FALSE(run.err.empty());
    }
    const Invocation help = Bchtool({"compare", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--brute-force"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--map"), std::string::npos) << help.out;
}

TEST_F(BchtoolCommand, CompareNamesTheErrorsWithPosition32OnTheReferenceMatrix) {
    const Invocation run =
        Bchtool({"compare", Write("ref.txt", testmatrices::ReferenceMatrixFile())});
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
    const Invocation json =
        Bchtool({"compare", "--json", Write("ref.txt", testmatrices::ReferenceMatrixFile())});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"allWeightUpToTwoAgree\": false"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"positions\": [32, 31]"), std::string::npos) << json.out;
}

TEST_F(BchtoolCommand, CompareOnSwappedColumnsCountsOverCodeBlocks) {
    const Invocation run = Bchtool({"compare", Write("swapped.txt", MatrixFile(SwappedColumns()))});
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
    const Invocation reference =
        Bchtool({"check", Write("ref.txt", testmatrices::ReferenceMatrixFile())});
    EXPECT_EQ(reference.status, 0);
    EXPECT_NE(reference.out.find("Code: the matrix checks the (32,21) code"), std::string::npos)
        << reference.out;
    EXPECT_NE(reference.out.find("never corrects position 32 (1 single and 31 double errors"),
              std::string::npos)
        << reference.out;

    const Invocation swapped =
        Bchtool({"check", "--json", Write("swapped.txt", MatrixFile(SwappedColumns()))});
    EXPECT_EQ(swapped.status, 0);
    EXPECT_NE(swapped.out.find("\"checksTheCode\": false"), std::string::npos) << swapped.out;
}

TEST_F(BchtoolCommand, CompareDrawsTheMap) {
    const std::string map = Path("map.png");
    const Invocation run =
        Bchtool({"compare", Write("ref.txt", testmatrices::ReferenceMatrixFile()), "--map", map});
    EXPECT_EQ(run.status, 1) << run.err;
    const QImage image(QString::fromStdString(map));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(kMapWidth, kMapHeight));
    EXPECT_EQ(image.pixelColor(MapCellRect(32, 7).center()), ColorOf(Outcome::kNotCorrected));
    EXPECT_EQ(image.pixelColor(MapCellRect(8, 7).center()), ColorOf(Outcome::kAgree));

    const Invocation unwritable =
        Bchtool({"compare", Write("ref.txt", testmatrices::ReferenceMatrixFile()), "--map",
                 Path("no/dir/map.png")});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("no/dir/map.png"), std::string::npos) << unwritable.err;
}

}  // namespace
}  // namespace bchtool
