// --code on rom, hdl and listing: the bench's code, however it is named, gives every output byte
// for byte as without --code; another code's matrix is read in its own shape, and its ROM is the
// core's; a code or a matrix that does not fit is refused with exit status 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "bchtool_run.h"
#include "hardware/rom_formats.h"
#include "hardware/verilog_decoder.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/weight_distribution.h"
#include "temp_dir.h"

namespace bchtool {
namespace {

// The matrix files the bench ships, each read without a fault.
const char* const kShippedMatrices[] = {"app/data/matrix.txt", "examples/duplicate-column.txt",
                                        "examples/random.txt", "examples/zero-column.txt"};

// `name` is relative to the source directory and has no leading slash, since one is put between
// the two parts.
std::string SourcePath(const std::string& name) { return std::string(BCH_SOURCE_DIR) + "/" + name; }

// The code's matrix as a matrix file, each row a line of n digits, position 1 first.
std::string MatrixFileOf(const linearcode::ParityCheckMatrix& matrix) {
    std::string text =
        "; " + std::to_string(matrix.checks()) + " x " + std::to_string(matrix.length()) + "\n";
    // Rows are numbered from 1 up to and including checks(), the numbering RowText takes.
    for (int row = 1; row <= matrix.checks(); ++row)
        text += linearcode::RowText(matrix, row) + "\n";
    return text;
}

// Every file of `directory`, by name, with its bytes.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& directory) {
    // A directory is listed in no fixed order. The map sorts the files by name, so two runs
    // compare equal exactly when they left the same names with the same bytes.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        // Binary mode keeps line ends and zero bytes as they are on disk, which a byte-for-byte
        // comparison needs.
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
}

// The command lines whose outputs must not change: rom in every format, layout and split the
// bench's ROM takes, hdl with both forms of the tables, and listing. OUT is the last word but the
// options: "{out}" is replaced by the output's name.
std::vector<std::vector<std::string>> BenchOutputLines() {
    // The list has 30 lines: 7 formats times 3 layouts make 21, then 5 split ROMs, one asm, two
    // hdl and one listing. A line added here is run for each shipped matrix and each way of naming
    // the code.
    std::vector<std::vector<std::string>> lines;
    for (const char* format : {"bin", "ihex", "mem", "coe", "mif", "vhdl", "c"}) {
        for (const char* layout : {"2x2kx8", "4kx8", "2kx16"}) {
            lines.push_back({"rom", "{matrix}", "{out}", "--format", format, "--layout", layout});
        }
    }
    // The split ROMs leave out vhdl and c, and give no layout.
    for (const char* format : {"bin", "ihex", "mem", "coe", "mif"}) {
        lines.push_back({"rom", "{matrix}", "{out}", "--format", format, "--split"});
    }
    lines.push_back({"rom", "{matrix}", "{out}", "--format", "asm"});
    lines.push_back({"hdl", "{matrix}", "{out}"});
    lines.push_back({"hdl", "{matrix}", "{out}", "--readmemh", "tables"});
    lines.push_back({"listing", "{matrix}", "{out}"});
    return lines;
}

// The tests share Outputs and the temporary directory of TempDirTest. Whatever they write goes
// there, while the shipped files under the source directory are only read.
class CodeOption : public TempDirTest {
protected:
    // Runs the line with the words replaced, writing into a fresh directory `name`, and returns
    // the files written there.
    std::map<std::string, std::string> Outputs(std::vector<std::string> line,
                                               const std::string& matrix, const std::string& name,
                                               const std::vector<std::string>& extra) {
        // `name` must be new within the test: create_directory accepts a directory that already
        // exists, and files left there by an earlier run would be returned as this run's.
        std::filesystem::create_directory(Path(name));
        // `line` is a copy, so the caller's template keeps its placeholders for the next run. Only
        // a word that equals a placeholder as a whole is replaced.
        for (std::string& word : line) {
            if (word == "{matrix}") word = matrix;
            // The output is out.txt in every run, whatever the format, so the maps of two runs
            // have the same keys and can differ only through what bchtool did.
            if (word == "{out}") word = Path(name + "/out.txt");
        }
        line.insert(line.end(), extra.begin(), extra.end());
        const Invocation run = RunBchtoolWith(line);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
        // map. A failed run is recorded and the files it left are still returned.
        EXPECT_EQ(run.status, 0) << run.err;
        return FilesIn(Path(name));
    }
};

// Each line runs first without --code, and that result is the standard for the runs with the
// preset, the polynomial and the matrix file. The matrix under test changes from one shipped file
// to the next, but the code named is the same one throughout.
TEST_F(CodeOption, TheBenchsCodeByNameOrPolynomialGivesTheOutputsOfNoCode) {
    const std::string referenceAsCode = SourcePath("app/data/matrix.txt");
    int compared = 0;
    for (const char* shipped : kShippedMatrices) {
        const std::string matrix = SourcePath(shipped);
        for (const auto& line : BenchOutputLines()) {
            std::string what = shipped;
            for (const std::string& word : line) what += " " + word;
            SCOPED_TRACE(what);
            // The counter runs on across all matrices, so no directory name comes twice: the
            // second matrix begins at 30-plain.
            const std::string id = std::to_string(compared++);
            const auto plain = Outputs(line, matrix, id + "-plain", {});
            // Without this check, runs that all wrote nothing would compare equal as empty maps
            // and the test would pass.
            ASSERT_FALSE(plain.empty());
            EXPECT_EQ(Outputs(line, matrix, id + "-preset", {"--code", "bch-32-21"}), plain);
            // The same matrix from its polynomial, or read from the reference matrix file, has the
            // same ROM; its decoder reads six-bit fields, so its module corrects position 32.
            if (line[0] == "hdl") continue;
            // 0x769 has its highest bit at 10, a generator of degree 10. Over 31 positions that
            // leaves 21 data bits, and +parity adds position 32, which gives the (32,21) shape.
            EXPECT_EQ(Outputs(line, matrix, id + "-poly", {"--code", "poly:0x769,31,+parity"}),
                      plain);
            EXPECT_EQ(Outputs(line, matrix, id + "-file", {"--code", referenceAsCode}), plain);
        }
    }
}

// The three codes correct one, three and two errors, so the split ROM is tried with different
// numbers of tables. The matrix under test is the code's own, and the expected bytes come straight
// from BuildDecoderRom.
TEST_F(CodeOption, AnotherCodesMatrixGivesTheCoresRomInItsShape) {
    for (const char* name : {"hsiao-39-32", "golay-24-12", "bch-15-7"}) {
        SCOPED_TRACE(name);
        const linearcode::LinearCode code = linearcode::MakePreset(name);
        const std::string matrix = Write(std::string(name) + ".txt", MatrixFileOf(code.matrix()));
        // With --split the output name is only a pattern: rom.bin becomes rom_a.bin, rom_b.bin and
        // so on, one file for each table.
        const Invocation run = RunBchtoolWith(
            {"rom", matrix, Path("rom.bin"), "--format", "bin", "--split", "--code", name});
        ASSERT_EQ(run.status, 0) << run.err;
        const linearcode::DecoderRom rom = linearcode::BuildDecoderRom(code);
        std::string names;
        for (std::size_t j = 0; j < rom.tables.size(); ++j) {
            // Table j is matched to the letter 'a' + j, so the three tables of golay-24-12 are
            // looked for in rom_a.bin, rom_b.bin and rom_c.bin.
            const std::string file =
                Path(std::string("rom_") + static_cast<char>('a' + j) + ".bin");
            EXPECT_EQ(Read(file), std::string(rom.tables[j].begin(), rom.tables[j].end()));
            names += file + "\n";
        }
        // Standard output must be exactly the names of the files, one a line in table order, since
        // scripts can read it as a list.
        EXPECT_EQ(run.out, names);
        // There is one table for each error the code corrects. This also guards the loop above,
        // which would compare nothing if the ROM had no tables.
        EXPECT_EQ(static_cast<int>(rom.tables.size()), linearcode::CorrectableErrors(code));
    }
}

TEST_F(CodeOption, HdlOfAnotherCodeIsTheLibrarysModuleOfItsRom) {
    const linearcode::LinearCode code = linearcode::MakePreset("hsiao-39-32");
    const std::string matrix = Write("hsiao.txt", MatrixFileOf(code.matrix()));
    // The first pass has no prefix and expects the tables within the module; the second passes
    // --readmemh tables. Both write dec.v, which is read back before the next pass replaces it.
    for (const std::optional<std::string>& prefix : {std::optional<std::string>(), {"tables"}}) {
        std::vector<std::string> line = {"hdl", matrix, Path("dec.v"), "--code", "hsiao-39-32"};
        if (prefix) line.insert(line.end(), {"--readmemh", *prefix});
        const Invocation run = RunBchtoolWith(line);
        ASSERT_EQ(run.status, 0) << run.err;
        // The text depends on the matrix path and on the description of the code as well as on the
        // tables, so both have to be given here just as bchtool gives them.
        EXPECT_EQ(Read(Path("dec.v")),
                  hardware::VerilogDecoderText(code.matrix(), linearcode::BuildDecoderRom(code),
                                               "the (39,32) code hsiao-39-32",
                                               {matrix, "decoder_under_test", prefix}));
    }
}

// A code's file is read by the bench's reader rules, its shape from its own lines.
// A code beyond 128 positions through the streams: value bit p - 1 is position p in every lane,
// a data word of k bits encodes to the block the core gives, and a single error at the top
// position or in the third lane is corrected by both decoders.
TEST_F(CodeOption, AWideCodesStreamsKeepBitPMinus1AsPositionP) {
    const linearcode::LinearCode code = linearcode::MakePreset("hsiao-137-128");
    const std::string matrix = Write("hsiao137.txt", MatrixFileOf(code.matrix()));
    // Data bit 0 is the data word's most significant bit (position 137), data bit 127 its
    // least (position 10).
    const std::string data = Write("data.txt", "80000000000000000000000000000001\n");
    const Invocation encoded = RunBchtoolWith({"encode", data, "--code", "hsiao-137-128"});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    const std::string block = encoded.out.substr(encoded.out.find('\n') + 1, 35);
    const linearcode::Word dataWord = linearcode::Word::Bit(0) | linearcode::Word::Bit(127);
    const linearcode::Word expected = code.Encode(dataWord);
    for (int p = 1; p <= 137; ++p) {
        const int digit = static_cast<int>(block.size()) - 1 - (p - 1) / 4;
        const int value = std::stoi(block.substr(static_cast<std::size_t>(digit), 1), nullptr, 16);
        EXPECT_EQ((value >> ((p - 1) % 4) & 1) != 0,
                  expected.test(linearcode::IndexOfPosition(137, p)))
            << "position " << p << " of " << block;
    }
    // Position 137 (the leading digit's bit 0) and position 130 (lane 2 of the value) flipped.
    std::string top = block, third = block;
    top[0] = top[0] == '0' ? '1' : '0';
    const int digit130 = static_cast<int>(block.size()) - 1 - 129 / 4;
    third[static_cast<std::size_t>(digit130)] =
        "0123456789ABCDEF"[std::stoi(block.substr(static_cast<std::size_t>(digit130), 1), nullptr,
                                     16) ^
                           (1 << (129 % 4))];
    const std::string received = Write("received.txt", top + "\n" + third + "\n");
    const Invocation decoded =
        RunBchtoolWith({"decode", matrix, received, "--code", "hsiao-137-128"});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_NE(decoded.out.find(top + " " + block + " 1 " + block + " 1 agree"), std::string::npos)
        << decoded.out;
    EXPECT_NE(decoded.out.find(third + " " + block + " 1 " + block + " 1 agree"), std::string::npos)
        << decoded.out;
}

// A code's file is read by the bench's reader rules, its shape from its own lines.
TEST_F(CodeOption, ACodeFileIsTheCodeItsRowsMake) {
    // The file is made awkward on purpose but still holds the six rows of 22 digits. It must give
    // the same ROM as the preset, whether it is read by name or from standard input.
    const linearcode::LinearCode code = linearcode::MakePreset("hsiao-22-16");
    // A UTF-8 byte order mark stands before the first comment, and a blank line follows it.
    std::string file = "\xEF\xBB\xBF; the rows of hsiao-22-16\r\n\r\n";
    for (int row = 1; row <= code.checkCount(); ++row) {
        std::string line;
        for (const char c : linearcode::RowText(code.matrix(), row)) (line += c) += ' ';
        // Digits are parted by spaces, even rows are indented, and row 3 ends in a bare line feed
        // where the others end in CR LF. None of this may change a row.
        file += (row % 2 == 0 ? "   " : "") + line + (row == 3 ? "\n" : "\r\n");
        // After row 2 come a comment of 30 ones and a line of blanks. Taken as data, the comment
        // would be a row of 30 digits among rows of 22.
        if (row == 2) file += ";" + std::string(30, '1') + "\n  \t\n";
    }
    // The literal is in two pieces because a hex escape takes every hex digit that follows:
    // written as one, "\x1A0101" would be a single escape and not the end mark followed by text.
    file +=
        "\x1A"
        "0101 lines after the end mark are not read\n";
    const std::string codeFile = Write("code.txt", file);
    const std::string matrix = Write("matrix.txt", MatrixFileOf(code.matrix()));

    ASSERT_EQ(RunBchtoolWith(
                  {"rom", matrix, Path("preset.bin"), "--format", "bin", "--code", "hsiao-22-16"})
                  .status,
              0);
    const Invocation run =
        RunBchtoolWith({"rom", matrix, Path("file.bin"), "--format", "bin", "--code", codeFile});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read(Path("file.bin")), Read(Path("preset.bin")));
    // Six check bits give 2^6 = 64 syndromes, and the single table holds one byte for each.
    EXPECT_EQ(Read(Path("file.bin")).size(), std::size_t{64});

    // From standard input, beside a matrix file.
    const int fd = ::open(codeFile.c_str(), O_RDONLY | O_CLOEXEC);
    // The descriptor stays open until the run is over, as the run reads the code from it in place
    // of standard input.
    ASSERT_GE(fd, 0);
    RunOptions options;
    options.standardInput = fd;
    const Invocation piped = RunBchtoolWith(
        {"rom", matrix, Path("piped.bin"), "--format", "bin", "--code", "-"}, options);
    ::close(fd);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(Read(Path("piped.bin")), Read(Path("preset.bin")));

    // The code's file is an input: no output may replace it.
    const Invocation over =
        RunBchtoolWith({"rom", matrix, codeFile, "--format", "bin", "--code", codeFile});
    EXPECT_EQ(over.status, 2);
    EXPECT_NE(over.err.find("would overwrite the file it reads"), std::string::npos) << over.err;
    // The exit status alone would not show that the file was left whole, so its bytes are compared
    // with what was written.
    EXPECT_EQ(Read(codeFile), file);
}

TEST_F(CodeOption, RefusesACodeOrAMatrixThatDoesNotFitWithExit2) {
    const std::string bench = SourcePath("app/data/matrix.txt");
    const std::string hsiao =
        Write("hsiao.txt", MatrixFileOf(linearcode::MakePreset("hsiao-39-32").matrix()));
    const std::string uneven = Write("uneven.txt", "; c\n1100\n0110\n10011\n");
    const std::string dependent = Write("dependent.txt", "1100\n0110\n1010\n");
    const std::string noData = Write("empty.txt", "; only a comment\n\n");
    const std::string wide = Write("wide.txt", std::string(1025, '1') + "\n");
    std::string tall;
    for (int row = 0; row < 25; ++row) tall += std::string(30, '0') + "1\n";
    const std::string tallFile = Write("tall.txt", tall);
    const std::string shortRows = Write("short.txt", "; c\n" + std::string(39, '1') + "\n");
    const std::string utf16 = Write("utf16.txt", std::string("\xFF\xFE"
                                                             "1\0"
                                                             "0\0"
                                                             "\n\0",
                                                             8));
    const std::string letters = Write("letters.txt", "; c\nabc\n");
    const std::string bch511 =
        Write("bch511.txt", MatrixFileOf(linearcode::MakePreset("bch-511-493").matrix()));
    const std::string hsiao266 =
        Write("hsiao266.txt", MatrixFileOf(linearcode::MakePreset("hsiao-266-256").matrix()));
    const auto rom = [&](const std::string& matrix, const std::string& code) {
        return std::vector<std::string>{"rom", matrix,   Path("o.bin"), "--format",
                                        "bin", "--code", code};
    };
    const struct {
        std::vector<std::string> line;
        std::string message;
    } cases[] = {
        {rom(bench, "hsiao-39-31"),
         "--code hsiao-39-31: no preset and no file has that name; the presets are bch-32-21, "
         "hamming-7-4, hamming-8-4, golay-23-12, golay-24-12, bch-15-7, bch-63-51, hsiao-22-16, "
         "hsiao-39-32, hsiao-72-64, hsiao-137-128, hsiao-266-256, bch-127-113, bch-255-239, "
         "bch-511-493, bch-1023-1003, or poly:0xG,N[,+parity], or a matrix file"},
        {rom(bench, "poly:0x769"), "is not poly:G,N or poly:G,N,+parity"},
        {rom(bench, "poly:0x769,30"), "the generator does not divide x^30 - 1"},
        {rom(bench, uneven), "line 4 has 5 binary digits where the first data line, line 2, has 4"},
        {rom(bench, dependent), "is no parity-check matrix of a code: "},
        {rom(bench, noData), "holds no data line"},
        {rom(bench, wide), "line 1 has 1025 binary digits, more than a code's 1024 positions"},
        {rom(bench, tallFile), "holds more than 24 data lines"},
        {rom(bench, utf16), "the file is UTF-16 text"},
        {rom(bench, dir_.string()), "is not a regular file"},
        {rom(bench, letters), "line 2, the first data line, has no binary digits"},
        {rom(bench, Path("missing-dir/code.txt")), "no preset and no file has that name"},
        // The matrix under test is read in the code's shape.
        {rom(bench, "hsiao-39-32"), "has 32 binary digits where 39 are needed"},
        {rom(shortRows, "hsiao-39-32"), "with only 1 of the 7 data lines"},
        {rom("-", "-"), "MATRIX and --code are both standard input"},
        // A ROM the format cannot express for the code's shape, refused before reading MATRIX.
        {{"rom", Path("unread.txt"), Path("o.asm"), "--format", "asm", "--code", "hsiao-39-32"},
         "the asm listing is the bench's layout"},
        {{"rom", hsiao, Path("o.bin"), "--format", "bin", "--layout", "2kx16", "--code",
          "hsiao-39-32"},
         "the 2kx16 layout is made for two tables of 2048 entries; the ROM of the (39,32) code "
         "hsiao-39-32 has 1 table of 128 entries"},
        {rom(bench, "poly:0x3,7"), "the (7,6) code poly:0x3,7 corrects no error"},
        {{"hdl", Path("unread.txt"), Path("o.v"), "--code", "poly:0x8FAF,31"},
         "case tables of 15 syndrome bits would have up to 32768 lines each; beyond 12 bits the "
         "tables are read with $readmemh (--readmemh PREFIX)"},
        {{"hdl", Path("unread.txt"), Path("o.v"), "--code", "poly:0x3,7"}, "corrects no error"},
        {{"hdl", bench, Path("o.v"), "--code", "hsiao-39-32"}, "where 39 are needed"},
        {{"listing", hsiao, Path("o.asm"), "--code", "hsiao-39-32"},
         "the asm listing is the bench's layout"},
        {{"listing", Path("unread.txt"), Path("o.asm"), "--code", "golay-24-12"},
         "has 3 tables of 4096 entries"},
        // The wide codes' limit: a ROM of byte entries, for every command that reads one.
        {rom(bch511, "bch-511-493"),
         "a code of 511 positions needs a ROM position field of 9 bits, beyond the 8 bits"},
        {{"check", bch511, "--code", "bch-511-493"}, "needs a ROM position field of 9 bits"},
        {{"survey", hsiao266, "--code", "hsiao-266-256"}, "needs a ROM position field of 9 bits"},
        {{"curve", hsiao266, "--code", "hsiao-266-256"}, "needs a ROM position field of 9 bits"},
    };
    for (const auto& c : cases) {
        const Invocation run = RunBchtoolWith(c.line);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("o.bin")));
}

}  // namespace
}  // namespace bchtool
