// The code of a matrix under test (--code) and the matrix under test in its shape.
//
// A code's matrix file gives its own shape, which the bench's reader is told in advance: a first
// pass over the bytes finds n (the digits of the first data line) and r (the data lines up to the
// end or the 0x1A mark), by the reader's rules for what a data line is; the reader then reads
// the file at that shape, with every check and message of its own (UTF-16 text, a line with too
// few digits). What it does not refuse, a data line with more digits than the first, whose rest
// it would pass over, is refused here, since the rows of one matrix have one length. The matrix
// under test is read at the code's shape by the same reader, and under --code refused when it is
// larger, as the reader refuses it when it is smaller. Every matrix file is taken whole into
// memory, up to kMaxMatrixFileBytes.
#include "judged/code_option.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>

#include "files/input_file.h"
#include "files/io_error.h"
#include "hardware/rom_formats.h"
#include "linearcode/code_error.h"
#include "linearcode/code_presets.h"
#include "linearcode/weight_distribution.h"
#include "matrixdecoder/parity_matrix.h"

namespace judged {
namespace {

constexpr std::string_view kPolyPrefix = "poly:";

bool IsPreset(std::string_view name) {
    for (const std::string& preset : linearcode::PresetNames()) {
        if (name == preset) return true;
    }
    return false;
}

bool NamesAFile(const std::string& spec) {
    if (spec == "-") return true;
    if (spec.substr(0, kPolyPrefix.size()) == kPolyPrefix || IsPreset(spec)) return false;
    struct stat status {};
    return ::stat(spec.c_str(), &status) == 0;
}

std::string SystemReason() { return std::strerror(errno); }

// A regular file's size is known before it is read: one above the bound is refused at once.
void RequireSizeWithinBound(const std::string& fileName, const struct stat& status) {
    if (!S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) <= kMaxMatrixFileBytes)
        return;
    throw files::IoError(fileName, "is " + std::to_string(status.st_size) +
                                       " bytes, larger than the 16 MiB a matrix file may have");
}

// Appends what the descriptor holds, refusing it as soon as it passes kMaxMatrixFileBytes: a
// stream that never ends (a pipe from `yes`) is refused once that much has been read.
void ReadAll(int fd, const std::string& fileName, std::string& bytes) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw files::IoError(fileName, "cannot read: " + SystemReason());
        if (got == 0) return;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > kMaxMatrixFileBytes) {
            throw files::IoError(fileName,
                                 "passes 16 MiB, more than a matrix file may have; the rest is "
                                 "not read");
        }
    }
}

struct FileShape {
    int rows = 0;                  // data lines, counted up to one beyond the core's 24
    int columns = 0;               // digits of the first data line
    std::uint64_t firstLine = 0;   // its line number
    std::uint64_t longerLine = 0;  // the first data line with more digits, 0 for none
    int longerDigits = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The reader's rules for lines: CR, LF and CR LF end a line, 0x1A ends the file, a line whose
// first character is ";" is a comment, one of blanks only is skipped, any other is a data line
// whose "0" and "1" characters are its digits. Calls onDataLine(line number, digits) for each
// data line in turn while it returns true.
template <class OnDataLine>
void ForEachDataLine(std::string_view text, OnDataLine onDataLine) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::uint64_t line = 0;
    const auto takeLine = [&](std::string_view content) {
        ++line;
        if (content.empty() || content.front() == ';') return true;
        int digits = 0;
        bool data = false;
        for (const char c : content) {
            data |= !IsBlank(c);
            digits += c == '0' || c == '1' ? 1 : 0;
        }
        return !data || onDataLine(line, digits);
    };
    const std::size_t end = std::min(text.find('\x1A'), text.size());
    text = text.substr(0, end);
    while (!text.empty()) {
        const std::size_t stop = text.find_first_of("\r\n");
        if (!takeLine(text.substr(0, stop)) || stop == std::string_view::npos) break;
        const bool crlf = text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n';
        text.remove_prefix(stop + (crlf ? 2 : 1));
    }
}

FileShape ShapeOfMatrixText(std::string_view text) {
    FileShape shape;
    ForEachDataLine(text, [&](std::uint64_t line, int digits) {
        if (++shape.rows == 1) {
            shape.columns = digits;
            shape.firstLine = line;
        } else if (digits > shape.columns && shape.longerLine == 0) {
            shape.longerLine = line;
            shape.longerDigits = digits;
        }
        return shape.rows <= linearcode::kMaxChecks;
    });
    return shape;
}

// Under --code the matrix under test has the code's shape exactly. The bench's reader passes
// over the digits after a row's last and the lines after the last row, as the bench's own file
// allows; a longer matrix would be judged cut to the code's size, so it is refused, saying what
// is too long: the first of the code's rows with more digits, or the count of the data lines.
void RefuseLargerThanShape(std::string_view text, const std::string& fileName,
                           matrixdecoder::MatrixShape shape, const std::string& codeTitle) {
    int rows = 0;
    std::uint64_t firstExtraLine = 0, longLine = 0;
    int longDigits = 0;
    ForEachDataLine(text, [&](std::uint64_t line, int digits) {
        if (++rows > shape.rows) {
            if (firstExtraLine == 0) firstExtraLine = line;
        } else if (digits > shape.columns && longLine == 0) {
            longLine = line;
            longDigits = digits;
        }
        return true;
    });
    if (longLine != 0) {
        throw files::IoError(
            fileName, "line " + std::to_string(longLine) + " has " + std::to_string(longDigits) +
                          " binary digits, more than the " + std::to_string(shape.columns) +
                          " positions of " + codeTitle);
    }
    if (firstExtraLine != 0) {
        throw files::IoError(
            fileName, "holds " + std::to_string(rows) + " data lines, more than the " +
                          std::to_string(shape.rows) + " check rows of " + codeTitle + ": line " +
                          std::to_string(firstExtraLine) + " is the first beyond them");
    }
}

// The sink that keeps each row as MatrixFromRowTexts reads it.
matrixdecoder::MatrixRowSink RowTextsInto(std::vector<std::string>& rows) {
    return [&rows](int row, std::span<const std::uint8_t> digits) {
        std::string text;
        for (const std::uint8_t digit : digits) text += digit != 0 ? '1' : '0';
        rows.resize(static_cast<std::size_t>(row));
        rows[static_cast<std::size_t>(row - 1)] = std::move(text);
    };
}

linearcode::LinearCode LoadCodeFile(int standardInput, const std::string& fileName) {
    const std::string bytes = ReadMatrixFile(standardInput, fileName, "code's matrix file");
    const FileShape shape = ShapeOfMatrixText(bytes);
    if (shape.rows == 0) {
        throw files::IoError(fileName,
                             "holds no data line; a code's matrix is r lines of n binary digits");
    }
    if (shape.columns == 0) {
        throw files::IoError(fileName, "line " + std::to_string(shape.firstLine) +
                                           ", the first data line, has no binary digits");
    }
    std::vector<std::string> rows;
    // The reader refuses UTF-16 text and a line with too few digits in its own words, first.
    matrixdecoder::ReadMatrixRows(bytes, fileName, {shape.rows, shape.columns}, RowTextsInto(rows));
    if (shape.rows > linearcode::kMaxChecks) {
        throw files::IoError(fileName, "holds more than 24 data lines, the most checks a code has");
    }
    if (shape.columns > linearcode::kMaxLength) {
        throw files::IoError(fileName, "line " + std::to_string(shape.firstLine) + " has " +
                                           std::to_string(shape.columns) +
                                           " binary digits, more than a code's " +
                                           std::to_string(linearcode::kMaxLength) + " positions");
    }
    if (shape.longerLine != 0) {
        throw files::IoError(fileName, "line " + std::to_string(shape.longerLine) + " has " +
                                           std::to_string(shape.longerDigits) +
                                           " binary digits where the first data line, line " +
                                           std::to_string(shape.firstLine) + ", has " +
                                           std::to_string(shape.columns));
    }
    try {
        linearcode::CodeDescription description;
        description.name = fileName == "-" ? "of standard input" : "of \"" + fileName + "\"";
        return linearcode::LinearCode(linearcode::MatrixFromRowTexts(rows), description);
    } catch (const linearcode::CodeError& e) {
        throw files::IoError(fileName,
                             std::string("is no parity-check matrix of a code: ") + e.what());
    }
}

// The matrix file read as r lines of n digits through the bench's reader; "-" reads the
// descriptor standardInput. With `exactly` a larger matrix is refused, not cut.
linearcode::ParityCheckMatrix LoadShapedMatrix(int standardInput, const std::string& fileName,
                                               const linearcode::LinearCode& code, bool exactly) {
    std::vector<std::string> rowTexts;
    const matrixdecoder::MatrixShape shape{code.checkCount(), code.length()};
    const std::string bytes = ReadMatrixFile(standardInput, fileName, "matrix file");
    matrixdecoder::ReadMatrixRows(bytes, fileName, shape, RowTextsInto(rowTexts));
    if (exactly) RefuseLargerThanShape(bytes, fileName, shape, hardware::CodeTitle(code));
    return linearcode::MatrixFromRowTexts(rowTexts);
}

linearcode::LinearCode MakeCodeOf(const std::string& spec, int standardInput,
                                  const std::string& matrixFile) {
    if (NamesAFile(spec)) {
        if (spec == "-" && matrixFile == "-") {
            throw UsageError("MATRIX and --code are both standard input, which holds one file");
        }
        return LoadCodeFile(standardInput, spec);
    }
    if (spec.substr(0, kPolyPrefix.size()) != kPolyPrefix && !IsPreset(spec)) {
        throw UsageError("--code " + spec +
                         ": no preset and no file has that name; the presets are " + PresetList() +
                         ", or poly:0xG,N[,+parity], or a matrix file");
    }
    try {
        return linearcode::MakeCode(spec);
    } catch (const linearcode::CodeError& e) {
        throw UsageError(std::string("--code: ") + e.what());
    }
}

}  // namespace

std::string ReadMatrixFile(int standardInput, const std::string& fileName, std::string_view what) {
    std::string bytes;
    struct stat status {};
    if (fileName == "-") {
        const int fd = standardInput;
        if (::isatty(fd) == 1) {
            throw files::IoError(fileName, "standard input is a terminal; redirect the " +
                                               std::string(what) + " into it or pipe it in");
        }
        // A file redirected into standard input shows its size as a named one does.
        if (::fstat(fd, &status) == 0) RequireSizeWithinBound(fileName, status);
        ReadAll(fd, fileName, bytes);
        return bytes;
    }
    // The open file's own size is what counts.
    const files::InputFile file(fileName);
    RequireSizeWithinBound(fileName, file.status());
    ReadAll(file.fd(), fileName, bytes);
    return bytes;
}

std::string PresetList() {
    std::string list;
    for (const std::string& name : linearcode::PresetNames())
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

std::vector<std::string> CodeOption::Inputs() const {
    if (spec_ && NamesAFile(*spec_)) return {*spec_};
    return {};
}

void CodeOption::Read(int standardInput, const std::string& matrixFile) {
    if (code_) return;
    code_ = MakeCodeOf(spec(), standardInput, matrixFile);
    romTables_ = linearcode::CorrectableErrors(*code_);
}

CodeUnderTest CodeOption::LoadMatrix(int standardInput, const std::string& matrixFile) const {
    return {code(), LoadShapedMatrix(standardInput, matrixFile, code(), given())};
}

linearcode::DecoderRom BuildRomUnderTest(const CodeUnderTest& tested, int tables) {
    // Every decoder under test is read from a ROM of byte entries, whose position field holds
    // at most 8 bits: positions up to 255.
    if (tested.code.romFieldBits() > 8) {
        throw UsageError("--code " + tested.code.name() + ": a code of " +
                         std::to_string(tested.code.length()) +
                         " positions needs a ROM position field of " +
                         std::to_string(tested.code.romFieldBits()) +
                         " bits, beyond the 8 bits of the decoder ROM's entries (codes of up "
                         "to 255 positions)");
    }
    return linearcode::BuildDecoderRom(tested.matrix, tables, tested.code.romFieldBits());
}

linearcode::TableDecoder ReferenceDecoderOf(const linearcode::LinearCode& code) {
    return linearcode::BuildBoundedDistanceDecoder(code);
}

linearcode::TableDecoder DecoderUnderTestOf(const CodeUnderTest& tested, int tables) {
    return linearcode::DecoderOfRom(tested.matrix, BuildRomUnderTest(tested, tables));
}

void RefuseAboveMemoryLimit(const analysis::MemoryLimitError& error) {
    throw UsageError(std::string(error.what()) + "; --memory BYTES raises the limit");
}

}  // namespace judged
