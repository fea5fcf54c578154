#include "matrixdecoder/parity_matrix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "blockcode/encoder.h"
#include "files/io_error.h"
#include "linearcode/code_error.h"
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

    // The message of the files::IoError that loading the contents raises, or "" when none is
    // raised.
    std::string LoadError(const std::string& contents, ParityMatrix& matrix) {
        try {
            LoadParityMatrix(Write("matrix.txt", contents), matrix);
        } catch (const files::IoError& e) {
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
    EXPECT_THAT(
        LoadError(file, matrix),
        HasSubstr("the file ends at the end-of-file mark (byte 0x1A) in line 8 with only 6 of the "
                  "11 data lines"));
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
        {std::string("\0\x01\xfe 1\r\n", 7) + good, "line 1 has 1 binary digit where 32 are needed",
         0},  // binary garbage
    };
    for (const auto& c : cases) {
        ParityMatrix matrix;
        const std::string message = LoadError(c.contents, matrix);
        EXPECT_THAT(message, HasSubstr("\"" + Path("matrix.txt") + "\""));
        EXPECT_THAT(message, HasSubstr(c.message));
        for (int r = 1; r <= 11; ++r) {
            EXPECT_EQ(matrix.row(r),
                      r <= c.rowsKept ? ReferenceMatrix().row(r) : ParityMatrix{}.row(r))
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
        {Path("missing.txt"),
         "\"" + Path("missing.txt") + "\": cannot open for reading: No such file"},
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
        } catch (const files::IoError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

// A name that is not a regular file is refused at once: a FIFO must not block the start, a
// device like /dev/zero must not be read for ever.
TEST_F(MatrixFileTest, OnlyARegularFileIsRead) {
    struct Case {
        std::string name;
        std::string what;
    };
    std::vector<Case> cases = {{dir_.string(), "a directory"}};
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    cases.push_back({Path("fifo"), "a FIFO"});
    if (::mknod(Path("zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0) {  // needs root
        cases.push_back({Path("zero"), "a character device"});
    }
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketName = Path("socket");
    ASSERT_LT(socketName.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.c_str(), socketName.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    cases.push_back({socketName, "a socket"});
    std::filesystem::create_symlink(Path("fifo"), Path("link-to-fifo"));
    cases.push_back({Path("link-to-fifo"), "a FIFO"});

    for (const auto& c : cases) {
        ParityMatrix matrix;
        try {
            LoadParityMatrix(c.name, matrix);
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const files::IoError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "File \"" + c.name + "\": is not a regular file (it is " + c.what + ")");
        }
    }
    ::close(sock);
}

// Marks at the file's start and the 0x1A mark, as editors leave them.
TEST_F(MatrixFileTest, ByteOrderMarksUtf16AndAnEarlyEndMarkAreNamed) {
    const std::string good = ReferenceMatrixFile();
    auto utf16 = [](const std::string& text, bool bigEndian) {
        std::string wide;
        for (const char c : text) wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return wide;
    };
    // The reference file up to the start of line n (1-based), then the rest after `insert`.
    auto withAtLine = [&](int n, const std::string& insert) {
        std::size_t at = 0;
        for (int line = 1; line < n; ++line) at = good.find('\n', at) + 1;
        std::string file = good;
        file.insert(at, insert);
        return file;
    };
    const std::string utf16Message =
        "the file is UTF-16 text; save it as plain text (ASCII or UTF-8) and load it again";

    EXPECT_EQ(Load("\xEF\xBB\xBF" + good), ReferenceMatrix());  // the comment still starts line 1
    const struct {
        std::string contents;
        std::string message;
    } cases[] = {
        {"\xFF\xFE" + utf16(good, false), utf16Message},
        {"\xFE\xFF" + utf16(good, true), utf16Message},
        {utf16(good, false), utf16Message},
        {utf16(good, true), utf16Message},
        {"\xFF\xFE", utf16Message},
        {utf16(";x", false), utf16Message},  // a first line that ends with the file
        {"\xEF\xBB", "line 1 has 0 binary digits where 32 are needed"},  // no mark: a data line
        {"\xEF\xBB\xBF\xEF\xBB\xBF" + good,
         "line 1 has 0 binary digits where 32 are needed"},  // one mark
        {withAtLine(8, ";comment\x1A"),
         "the file ends at the end-of-file mark (byte 0x1A) in line 8 with only 6 of the 11 data "
         "lines"},
        {withAtLine(8, "10101\x1A"),
         "line 8 has 5 binary digits where 32 are needed; the end-of-file mark (byte 0x1A) ends "
         "the file in it"},
        {"\x1A" + good,
         "the file ends at the end-of-file mark (byte 0x1A) in line 1 with only 0 of the 11 data "
         "lines"},
    };
    for (const auto& c : cases) {
        ParityMatrix matrix;
        EXPECT_EQ(LoadError(c.contents, matrix),
                  "File \"" + Path("matrix.txt") + "\": " + c.message);
    }
}

// The reader in memory goes through the file's 64 KiB chunks, so a line, a CR LF or a mark cut
// by a chunk's end must read as it does in one piece.
TEST_F(MatrixFileTest, TheMemoryReaderReadsLikeTheFileAcrossChunkBoundaries) {
    constexpr std::size_t kChunk = 1 << 16;
    const std::string good = ReferenceMatrixFile();
    std::vector<std::string> files;
    for (std::size_t before = kChunk - 40; before <= kChunk + 2; ++before) {
        const std::string comment = ";" + std::string(before - 3, 'c') + "\r\n";  // `before` bytes
        files.push_back(comment + good);
        files.push_back("\xEF\xBB\xBF" + comment + good);
        std::string cut = comment + good;
        cut.insert(kChunk, "\x1A");
        files.push_back(cut);
    }
    files.push_back(std::string(3 * kChunk, '1') + "\n");  // one line over three chunks
    for (const std::string& file : files) {
        ParityMatrix fromFile;
        const std::string fileError = LoadError(file, fromFile);
        ParityMatrix fromMemory;
        std::string memoryError;
        try {
            ReadParityMatrix(file, Path("matrix.txt"), fromMemory);
        } catch (const files::IoError& e) {
            memoryError = e.what();
        }
        ASSERT_EQ(memoryError, fileError);
        ASSERT_EQ(fromMemory, fromFile);
    }
    ParityMatrix matrix;
    ReadParityMatrix(files.front(), "memory", matrix);
    EXPECT_EQ(matrix, ReferenceMatrix());
}

// The bytes handed out in pieces of `piece` bytes after `emptyLinesBefore` line feeds; the
// files::IoError's message, or "" when the matrix reads.
std::string ReadInPieces(const std::string& bytes, std::size_t piece,
                         std::uint64_t emptyLinesBefore, ParityMatrix& matrix) {
    std::size_t at = 0;
    try {
        ReadParityMatrixChunks(
            [&] {
                const std::string_view chunk = std::string_view(bytes).substr(at, piece);
                at += chunk.size();
                return chunk;
            },
            "m.txt", matrix, emptyLinesBefore);
    } catch (const files::IoError& e) {
        return e.what();
    }
    return "";
}

// Comment and empty lines may come in any number, so a line number can pass 2^31 and 2^32; a
// file that long would take gigabytes, so the reader starts as if that many line feeds came
// first. A few of them read the same counted in as written out.
TEST(MatrixReaderInPieces, CountsLinesPastTwoToThe32) {
    ParityMatrix matrix;
    EXPECT_EQ(ReadInPieces(ReferenceMatrixFile(), 1, 0, matrix), "");
    EXPECT_EQ(matrix, ReferenceMatrix());
    ParityMatrix afterLines;
    EXPECT_EQ(ReadInPieces(ReferenceMatrixFile(), 7, 5, afterLines), "");
    EXPECT_EQ(afterLines, ReferenceMatrix());

    constexpr std::uint64_t k2To31 = std::uint64_t{1} << 31, k2To32 = std::uint64_t{1} << 32;
    const struct {
        std::string bytes;
        std::uint64_t emptyLinesBefore;
        std::string message;
    } cases[] = {
        {"\n\n\n0101\n", 0, "line 4 has 4 binary digits"},
        {"0101\n", 3, "line 4 has 4 binary digits"},
        {"\n0101\n", k2To31, "line 2147483650 has 4 binary digits"},
        {"0101\n", k2To32 - 1, "line 4294967296 has 4 binary digits"},
        {"; c\n\x1A", k2To32 + 1,
         "the end-of-file mark (byte 0x1A) in line 4294967299 with only 0 of the 11"},
        {"", k2To31, "the file ends after line 2147483648 with only 0 of the 11"},
    };
    for (const auto& c : cases) {
        ParityMatrix m;
        EXPECT_THAT(ReadInPieces(c.bytes, 2, c.emptyLinesBefore, m), HasSubstr(c.message));
    }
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
        ASSERT_EQ(matrix.matrix().columnOfPosition(a), matrix.column(a));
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

// The bench's matrix is the core's of the same columns: read back, it is the same matrix with the
// same syndromes; the core's matrix of another size is not the bench's.
TEST(CoresMatrix, HoldsTheBenchsColumnsByPositionAndOnlyItsSize) {
    std::mt19937 random(3);
    for (const ParityMatrix& bench : {ReferenceMatrix(), testmatrices::RandomMatrix(random)}) {
        const linearcode::ParityCheckMatrix& core = bench.matrix();
        ASSERT_EQ(core.checks(), 11);
        ASSERT_EQ(core.length(), 32);
        for (int r = 1; r <= 11; ++r) {
            std::string digits;
            for (const std::uint8_t entry : bench.row(r)) digits += static_cast<char>('0' + entry);
            EXPECT_EQ(linearcode::RowText(core, r), digits) << r;
        }
        const ParityMatrix again(core);
        EXPECT_EQ(again, bench);
        EXPECT_EQ(again.syndromeTable(), bench.syndromeTable());
    }
    for (const auto& [checks, length] : {std::pair{11, 31}, {10, 32}, {12, 32}, {11, 33}}) {
        const linearcode::ParityCheckMatrix other(
            checks, std::vector<std::uint32_t>(static_cast<std::size_t>(length)));
        EXPECT_THROW(ParityMatrix{other}, linearcode::CodeError) << checks << " x " << length;
    }
}

// Another code's matrix: the same rules, with the code's sizes in the rows read and the messages.
TEST(MatrixOfAnyShape, ReadsTheCodesRowsAndNamesItsSizesInTheMessages) {
    const MatrixShape hamming{3, 7};
    std::vector<std::vector<std::uint8_t>> rows;
    const MatrixRowSink keep = [&](int row, std::span<const std::uint8_t> digits) {
        EXPECT_EQ(row, static_cast<int>(rows.size()) + 1);
        rows.emplace_back(digits.begin(), digits.end());
    };
    ReadMatrixRows("; Hamming (7,4)\n1010101 ignored 11\n0110 011\r\n0001111\n1111111\n", "h.txt",
                   hamming, keep);
    EXPECT_EQ(rows, (std::vector<std::vector<std::uint8_t>>{
                        {1, 0, 1, 0, 1, 0, 1}, {0, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 1, 1, 1, 1}}));

    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"1010101\n01100\n", "File \"h.txt\": line 2 has 5 binary digits where 7 are needed"},
        {"1010101\n0110011\n",
         "File \"h.txt\": the file ends after line 2 with only 2 of the 3 "
         "data lines"},
    };
    for (const auto& c : cases) {
        rows.clear();
        try {
            ReadMatrixRows(c.text, "h.txt", hamming, keep);
            ADD_FAILURE() << c.text;
        } catch (const files::IoError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_FALSE(rows.empty()) << "rows read before the error reach the caller";
    }
}

}  // namespace
}  // namespace matrixdecoder
