#include "matrixdecoder/parity_matrix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <sstream>

#include "blockcode/encoder.h"
#include "matrixdecoder/io_error.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace matrixdecoder {
namespace {

using testing::HasSubstr;
using testmatrices::ReferenceMatrix;
using testmatrices::ReferenceMatrixFile;

class MatrixFileTest : public TempDirTest {
protected:
    ParityMatrix Load(const std::string& contents) {
        ParityMatrix matrix;
        LoadParityMatrix(Write("matrix.txt", contents), matrix);
        return matrix;
    }

    // The message of the IoError that loading the contents raises, or "" when none is raised.
    std::string LoadError(const std::string& contents, ParityMatrix& matrix) {
        try {
            LoadParityMatrix(Write("matrix.txt", contents), matrix);
        } catch (const IoError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(MatrixFileTest, ReadsTheReferenceMatrixWithEveryLineEnd) {
    for (const std::string lineEnd : {"\r\n", "\r", "\n"}) {
        EXPECT_EQ(Load(ReferenceMatrixFile(lineEnd)), ReferenceMatrix())
            << "line end " << testing::PrintToString(lineEnd);
    }
}

TEST_F(MatrixFileTest, SkipsCommentsAndBlankLinesAndPassesOverSeparators) {
    std::string file;
    int r = 0;
    for (const auto mask : blockcode::RefCheckMasks) {
        file += ";row " + std::to_string(++r) + "\n\n   \t\n";
        for (int bit = 31; bit >= 0; --bit) {
            file += ((mask >> bit) & 1u) ? '1' : '0';
            if (bit % 8 == 0) file += bit == 16 ? "\t" : " x ";
        }
        file += "\n";
    }
    EXPECT_EQ(Load(file), ReferenceMatrix());
}

TEST_F(MatrixFileTest, FirstDigitIsColumnOneAndOnlyTheFirst32DigitsCount) {
    const std::string row = "1" + std::string(15, '0') + " " + std::string(15, '0') + "1" + "1111";
    std::string file;
    for (int r = 0; r < 11; ++r) file += row + "\r\n";
    const ParityMatrix matrix = Load(file);
    EXPECT_EQ(ColumnValue(matrix, 1), 0x7FF);
    EXPECT_EQ(ColumnValue(matrix, 32), 0x7FF);
    for (int a = 2; a <= 31; ++a) EXPECT_EQ(ColumnValue(matrix, a), 0) << a;
}

TEST_F(MatrixFileTest, ASpaceBeforeTheSemicolonMakesADataLine) {
    ParityMatrix matrix;
    const std::string message = LoadError(" ;comment\n" + ReferenceMatrixFile("\n"), matrix);
    EXPECT_THAT(message, HasSubstr("line 1 has 0 binary digits where 32 are needed"));
}

TEST_F(MatrixFileTest, NothingAfterTheEleventhDataLineIsRead) {
    EXPECT_EQ(Load(ReferenceMatrixFile("\n") + "0101 garbage\n\x01\xff"), ReferenceMatrix());
}

TEST_F(MatrixFileTest, ByteHex1AEndsTheFile) {
    EXPECT_EQ(Load(ReferenceMatrixFile() + "\x1A" + "not read"), ReferenceMatrix());

    // An end mark in the middle of the rows leaves the file short.
    std::string file = ReferenceMatrixFile();
    const std::size_t seventhDataLine = [&] {
        std::size_t at = 0;
        for (int line = 0; line < 7; ++line) at = file.find('\n', at) + 1;
        return at;
    }();
    file.insert(seventhDataLine, "\x1A");
    ParityMatrix matrix;
    EXPECT_THAT(LoadError(file, matrix), HasSubstr("ends after line 7 with only 6 of the 11 data lines"));
}

TEST_F(MatrixFileTest, MalformedFilesNameTheFileTheLineAndWhatWasFound) {
    const std::string good = ReferenceMatrixFile("\n");  // a comment, then 11 data lines
    std::string shortLine = good;
    const std::size_t line4 = [&] {
        std::size_t at = 0;
        for (int line = 0; line < 3; ++line) at = shortLine.find('\n', at) + 1;
        return at;
    }();
    shortLine.replace(line4, 32, std::string(17, '1'));
    std::string nineRows = good.substr(0, good.size() - 2 * 33);
    const struct {
        std::string contents;
        std::string message;
        int rowsKept;
    } cases[] = {
        {shortLine, "line 4 has 17 binary digits where 32 are needed", 2},
        {nineRows, "the file ends after line 10 with only 9 of the 11 data lines", 9},
        {"", "ends after line 0 with only 0 of the 11 data lines", 0},
        {"abc\n", "line 1 has 0 binary digits", 0},
        {std::string("\0\x01\xfe 1\r\n", 7) + good, "line 1 has 1 binary digit where 32 are needed", 0},  // binary garbage
    };
    for (const auto& c : cases) {
        ParityMatrix matrix;
        const std::string message = LoadError(c.contents, matrix);
        EXPECT_THAT(message, HasSubstr("\"" + Path("matrix.txt") + "\""));
        EXPECT_THAT(message, HasSubstr(c.message));
        for (int r = 1; r <= 11; ++r) {
            EXPECT_EQ(matrix.row(r), r <= c.rowsKept ? ReferenceMatrix().row(r) : ParityMatrix{}.row(r))
                << c.message << ", row " << r;
        }
    }
}

TEST_F(MatrixFileTest, FilesThatCannotBeReadGiveTheSystemsReason) {
    ParityMatrix matrix;
    struct Case {
        std::string name;
        std::string message;
    };
    std::vector<Case> cases = {
        {Path("missing.txt"), "\"" + Path("missing.txt") + "\": cannot open for reading: No such file"},
        {dir_.string(), "cannot read: Is a directory"},
        {"", "No file name is set for the matrix file"},
    };
    if (::geteuid() != 0) {  // root reads any file
        const std::string unreadable = Write("unreadable.txt", ReferenceMatrixFile());
        ::chmod(unreadable.c_str(), 0);
        cases.push_back({unreadable, "cannot open for reading: Permission denied"});
    }
    for (const auto& c : cases) {
        try {
            LoadParityMatrix(c.name, matrix);
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const IoError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

TEST(MatrixStream, ReadsLikeTheFileReader) {
    std::istringstream in(ReferenceMatrixFile("\r"));
    ParityMatrix matrix;
    ReadParityMatrix(in, "stream", matrix);
    EXPECT_EQ(matrix, ReferenceMatrix());
}

TEST(Syndrome, UnderTheReferenceMatrixSinglesGiveTheirColumnAndCodeBlocksGiveZero) {
    const ParityMatrix matrix = ReferenceMatrix();
    SyndromeBits syndrome{};
    for (int a = 1; a <= 32; ++a) {
        CodeBits bits{};
        bits[blockcode::IndexOfPosition(a)] = 1;
        ComputeSyndrome(matrix, bits, syndrome);
        EXPECT_EQ(SyndromeIndexOf(syndrome), blockcode::RefColumnSyndromes[32 - a]);
        EXPECT_EQ(ColumnValue(matrix, a), blockcode::RefColumnSyndromes[32 - a]);
    }
    std::mt19937 random(4);
    for (int n = 0; n < 500; ++n) {
        CodeBits bits = blockcode::UnpackBits(random());
        blockcode::EncodeBCH(bits);
        ComputeSyndrome(matrix, bits, syndrome);
        ASSERT_EQ(SyndromeIndexOf(syndrome), 0);
    }
}

// The syndrome row by row, as defined: bit r is the sum over columns a of entry (r, a) times the
// block's entry at position a, modulo 2.
SyndromeBits LiteralSyndrome(const ParityMatrix& matrix, const CodeBits& bits) {
    SyndromeBits syndrome{};
    for (int r = 1; r <= 11; ++r) {
        int sum = 0;
        for (int a = 1; a <= 32; ++a) sum += matrix.at(r, a) * bits[32 - a];
        syndrome[r - 1] = static_cast<std::uint8_t>(sum % 2);
    }
    return syndrome;
}

TEST(Syndrome, FollowsTheEntriesThroughEveryChange) {
    std::mt19937 random(8);
    ParityMatrix matrix = testmatrices::RandomMatrix(random);
    for (int n = 0; n < 3000; ++n) {
        // Entries are set both ways, so the byte tables must undo as well as do.
        const int r = 1 + static_cast<int>(random() % 11), a = 1 + static_cast<int>(random() % 32);
        const auto value = static_cast<std::uint8_t>(random() & 1);
        matrix.set(r, a, value);
        ASSERT_EQ(matrix.at(r, a), value);
        const CodeBits bits = blockcode::UnpackBits(random());
        SyndromeBits syndrome{};
        ComputeSyndrome(matrix, bits, syndrome);
        ASSERT_EQ(syndrome, LiteralSyndrome(matrix, bits));
        unsigned index = 0;
        for (int row = 1; row <= 11; ++row) index += syndrome[row - 1] << (11 - row);
        ASSERT_EQ(SyndromeIndexOf(syndrome), index);
    }
    SyndromeBits syndrome{};
    ComputeSyndrome(ParityMatrix{}, blockcode::UnpackBits(0xFFFFFFFF), syndrome);
    EXPECT_EQ(SyndromeIndexOf(syndrome), 0);
    for (int a = 1; a <= 32; ++a) EXPECT_EQ(ColumnValue(ParityMatrix{}, a), 0);
}

}  // namespace
}  // namespace matrixdecoder
