// Matrix file reader and the syndrome under the matrix.
//
// The reader runs the file's bytes, in chunks of 64 KiB, through a small state machine, so a
// line of any length is read in constant memory: it never holds more of a line than the row
// being filled. The file on disk and bytes in memory go through the same chunked loop and the
// same parser. Before the first line the parser skips a UTF-8 byte-order mark and refuses UTF-16
// text (its byte-order mark, or a first line with a NUL in every other byte).
#include "matrixdecoder/parity_matrix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "files/input_file.h"
#include "files/io_error.h"
#include "linearcode/code_error.h"

namespace matrixdecoder {
namespace {

constexpr char kEndOfFile = 0x1A;
constexpr std::size_t kChunkBytes = 1 << 16;
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The offset of the first CR, LF or 0x1A at or after `from`, or the chunk's size.
std::size_t FindLineEnd(std::string_view chunk, std::size_t from) {
    std::size_t end = chunk.size();
    for (const char stop : {'\r', '\n', kEndOfFile}) {
        const void* hit = std::memchr(chunk.data() + from, stop, end - from);
        if (hit != nullptr)
            end = static_cast<std::size_t>(static_cast<const char*>(hit) - chunk.data());
    }
    return end;
}

// Turns the file's bytes into rows. Feed it chunks while it asks for more, then call Finish,
// which closes an unterminated last line and refuses a file that ended too early.
class MatrixParser {
public:
    // emptyLinesBefore: the state after that many line feeds, past the first line's checks.
    MatrixParser(const std::string& fileName, MatrixShape shape, const MatrixRowSink& onRow,
                 std::uint64_t emptyLinesBefore = 0)
        : fileName_(fileName),
          shape_(shape),
          onRow_(onRow),
          row_(static_cast<std::size_t>(shape.columns)),
          lineNumber_(emptyLinesBefore) {
        if (emptyLinesBefore != 0) {
            headDone_ = true;
            mayBeUtf16_ = false;
        }
    }

    // Returns false once nothing more is to be read: all rows, or a 0x1A byte.
    bool Feed(std::string_view chunk) {
        for (std::size_t i = 0; i < chunk.size() && !done_; ++i) {
            // The rest of a comment or of a full data line changes nothing: on to its end.
            if (!mayBeUtf16_ && (kind_ == LineKind::Comment ||
                                 (kind_ == LineKind::Data && digits_ == shape_.columns))) {
                i = FindLineEnd(chunk, i);
                if (i == chunk.size()) break;
            }
            if (!TakeHead(chunk[i])) TakeByte(chunk[i]);
        }
        return !done_;
    }

    void Finish() {
        FlushHead();
        if (done_ && rowsFilled_ == shape_.rows) return;
        if (kind_ != LineKind::Empty) EndLine();
        if (lineNumber_ == 0) RefuseUtf16Line();  // a first line that ended with the file
        if (rowsFilled_ < shape_.rows) {
            const std::string rows = " with only " + std::to_string(rowsFilled_) + " of the " +
                                     std::to_string(shape_.rows) + " data lines";
            if (endMarkLine_ != 0) {
                throw files::IoError(fileName_,
                                     "the file ends at the end-of-file mark (byte 0x1A) in line " +
                                         std::to_string(endMarkLine_) + rows);
            }
            throw files::IoError(fileName_,
                                 "the file ends after line " + std::to_string(lineNumber_) + rows);
        }
    }

private:
    // What the current line has shown itself to be so far.
    enum class LineKind { Empty, Blank, Comment, Data };

    // The first bytes of the file, held until they show whether they are a byte-order mark.
    // Returns whether the byte was taken.
    bool TakeHead(char c) {
        if (headDone_) return false;
        head_[headSize_++] = c;
        const std::string_view head(head_.data(), headSize_);
        if (head == "\xFF\xFE" || head == "\xFE\xFF") RefuseUtf16();
        if (std::string_view(kUtf8Mark).substr(0, headSize_) == head) {
            if (headSize_ == 3) headDone_ = true;  // the whole mark: skipped
            return true;
        }
        if (headSize_ == 1 && (c == '\xFF' || c == '\xFE')) return true;  // wait for the second
        FlushHead();
        return true;
    }

    // Passes on held bytes that turned out not to be a mark.
    void FlushHead() {
        if (headDone_) return;
        headDone_ = true;
        for (int i = 0; i < headSize_ && !done_; ++i) TakeByte(head_[i]);
    }

    void TakeByte(char c) {
        if (c == kEndOfFile) {
            endMarkLine_ = lineNumber_ + 1;
            done_ = true;
            return;
        }
        const bool pairedLineFeed = c == '\n' && afterCarriageReturn_;
        afterCarriageReturn_ = c == '\r';
        if (pairedLineFeed) return;
        if (c == '\r' || c == '\n') {
            EndLine();
            done_ = rowsFilled_ == shape_.rows;
            return;
        }
        if (mayBeUtf16_) NoteFirstLineByte(c);
        TakeCharacter(c);
    }

    // UTF-16 text of ASCII characters has a NUL in every other byte. Once the first line has
    // shown otherwise, its bytes need no more looking at.
    void NoteFirstLineByte(char c) {
        const int parity = static_cast<int>(firstLineBytes_++ % 2);
        (c == '\0' ? nulAt_ : otherAt_)[parity] = true;
        const bool littleEndianRuledOut = nulAt_[0] || otherAt_[1];
        const bool bigEndianRuledOut = otherAt_[0] || nulAt_[1];
        if (littleEndianRuledOut && bigEndianRuledOut) mayBeUtf16_ = false;
    }

    void RefuseUtf16Line() const {
        const bool littleEndian = otherAt_[0] && !nulAt_[0] && nulAt_[1] && !otherAt_[1];
        const bool bigEndian = nulAt_[0] && !otherAt_[0] && otherAt_[1] && !nulAt_[1];
        if (littleEndian || bigEndian) RefuseUtf16();
    }

    [[noreturn]] void RefuseUtf16() const {
        throw files::IoError(
            fileName_,
            "the file is UTF-16 text; save it as plain text (ASCII or UTF-8) and load it "
            "again");
    }

    void TakeCharacter(char c) {
        if (kind_ == LineKind::Empty) kind_ = c == ';' ? LineKind::Comment : LineKind::Blank;
        if (kind_ == LineKind::Blank && !IsBlank(c)) kind_ = LineKind::Data;
        if (kind_ != LineKind::Data || digits_ == shape_.columns) return;
        if (c == '0' || c == '1') row_[digits_++] = static_cast<std::uint8_t>(c - '0');
    }

    // A row is committed only when complete, so a malformed line leaves its row as it was.
    void EndLine() {
        if (lineNumber_ == 0) RefuseUtf16Line();
        mayBeUtf16_ = false;
        ++lineNumber_;
        if (kind_ == LineKind::Data) {
            if (digits_ < shape_.columns) {
                throw files::IoError(
                    fileName_, "line " + std::to_string(lineNumber_) + " has " +
                                   std::to_string(digits_) +
                                   (digits_ == 1 ? " binary digit" : " binary digits") + " where " +
                                   std::to_string(shape_.columns) + " are needed" +
                                   (endMarkLine_ == lineNumber_
                                        ? "; the end-of-file mark (byte 0x1A) ends the file in it"
                                        : ""));
            }
            onRow_(++rowsFilled_, row_);
        }
        kind_ = LineKind::Empty;
        digits_ = 0;
    }

    const std::string& fileName_;
    MatrixShape shape_;
    const MatrixRowSink& onRow_;
    std::vector<std::uint8_t> row_;
    LineKind kind_ = LineKind::Empty;
    int digits_ = 0;
    int rowsFilled_ = 0;
    // A file may hold any number of comment or empty lines before its data, so the counters of
    // lines and bytes are not bounded by the matrix.
    std::uint64_t lineNumber_ = 0;   // lines ended so far
    std::uint64_t endMarkLine_ = 0;  // the line holding the 0x1A byte, 0 while none was met
    bool afterCarriageReturn_ = false;
    bool done_ = false;
    std::array<char, 3> head_{};
    int headSize_ = 0;
    bool headDone_ = false;
    bool mayBeUtf16_ = true;  // while in the first line and it may still be UTF-16
    std::uint64_t firstLineBytes_ = 0;
    std::array<bool, 2> nulAt_{};    // [byte index parity]: a NUL seen in line 1
    std::array<bool, 2> otherAt_{};  // any other byte seen in line 1
};

// Runs the parser over the chunks that next() hands out; an empty chunk ends the input.
template <typename NextChunk>
void ParseChunks(const std::string& fileName, MatrixShape shape, const MatrixRowSink& onRow,
                 NextChunk next, std::uint64_t emptyLinesBefore = 0) {
    MatrixParser parser(fileName, shape, onRow, emptyLinesBefore);
    for (std::string_view chunk = next(); !chunk.empty() && parser.Feed(chunk); chunk = next()) {
    }
    parser.Finish();
}

std::string SystemReason() { return std::strerror(errno); }

std::string_view ReadChunk(int fd, const std::string& fileName,
                           std::array<char, kChunkBytes>& buffer) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got >= 0) return {buffer.data(), static_cast<std::size_t>(got)};
        if (errno != EINTR) throw files::IoError(fileName, "cannot read: " + SystemReason());
    }
}

void ReadChunksOf(int fd, const std::string& fileName, MatrixShape shape,
                  const MatrixRowSink& onRow) {
    std::array<char, kChunkBytes> buffer;
    ParseChunks(fileName, shape, onRow, [&] { return ReadChunk(fd, fileName, buffer); });
}

// The bench's own matrix: each row written into it as soon as it is complete.
MatrixRowSink RowsInto(ParityMatrix& matrix) {
    return [&matrix](int row, std::span<const std::uint8_t> digits) {
        std::array<std::uint8_t, kPositions> entries{};
        std::copy(digits.begin(), digits.end(), entries.begin());
        matrix.setRow(row, entries);
    };
}

void RequireShape(MatrixShape shape) {
    if (shape.rows < 1 || shape.columns < 1) {
        throw std::invalid_argument("a matrix has at least one row and one column");
    }
}

}  // namespace

ParityMatrix::ParityMatrix()
    : matrix_(kCheckRows, std::vector<std::uint32_t>(static_cast<std::size_t>(kPositions))) {}

ParityMatrix::ParityMatrix(const linearcode::ParityCheckMatrix& matrix) : matrix_(matrix) {
    if (matrix.checks() != kCheckRows || matrix.length() != kPositions) {
        throw linearcode::CodeError("a matrix of " + std::to_string(matrix.checks()) + " x " +
                                    std::to_string(matrix.length()) + " is not the bench's " +
                                    std::to_string(kCheckRows) + " x " +
                                    std::to_string(kPositions));
    }
    syndromes_ = blockcode::SyndromeTable(matrix_);
}

void ParityMatrix::set(int row, int column, std::uint8_t value) {
    const auto weight = static_cast<std::uint16_t>(1u << (kCheckRows - row));
    const std::uint32_t entries = this->column(column);
    if (((entries & weight) != 0) == ((value & 1u) != 0)) return;
    const int index = blockcode::IndexOfPosition(column);
    matrix_.setColumn(index, entries ^ weight);
    syndromes_.ToggleColumnBits(index, weight);
}

std::array<std::uint8_t, kPositions> ParityMatrix::row(int row) const {
    std::array<std::uint8_t, kPositions> entries{};
    for (int a = 1; a <= kPositions; ++a) entries[a - 1] = at(row, a);
    return entries;
}

void ParityMatrix::setRow(int row, const std::array<std::uint8_t, kPositions>& entries) {
    for (int a = 1; a <= kPositions; ++a) set(row, a, entries[a - 1]);
}

void LoadMatrixRows(const std::string& fileName, MatrixShape shape, const MatrixRowSink& onRow) {
    RequireShape(shape);
    const files::InputFile file(fileName);
    ReadChunksOf(file.fd(), fileName, shape, onRow);
}

void ReadMatrixRowsFrom(int fd, const std::string& fileName, MatrixShape shape,
                        const MatrixRowSink& onRow) {
    RequireShape(shape);
    if (::isatty(fd) == 1) {
        throw files::IoError(
            fileName,
            "standard input is a terminal; redirect the matrix file into it or pipe it "
            "in");
    }
    ReadChunksOf(fd, fileName, shape, onRow);
    // The rest is read and passed over, so that whatever writes into the pipe sees it taken.
    std::array<char, kChunkBytes> buffer;
    while (ReadChunk(fd, fileName, buffer).size() != 0) {
    }
}

void ReadMatrixRows(std::string_view bytes, const std::string& fileName, MatrixShape shape,
                    const MatrixRowSink& onRow) {
    RequireShape(shape);
    ParseChunks(fileName, shape, onRow, [&] {
        const std::string_view chunk = bytes.substr(0, kChunkBytes);
        bytes.remove_prefix(chunk.size());
        return chunk;
    });
}

void LoadParityMatrix(const std::string& fileName, ParityMatrix& matrix) {
    LoadMatrixRows(fileName, {}, RowsInto(matrix));
}

void ReadParityMatrixFrom(int fd, const std::string& fileName, ParityMatrix& matrix) {
    ReadMatrixRowsFrom(fd, fileName, {}, RowsInto(matrix));
}

void ReadParityMatrix(std::string_view bytes, const std::string& fileName, ParityMatrix& matrix) {
    ReadMatrixRows(bytes, fileName, {}, RowsInto(matrix));
}

void ReadParityMatrixChunks(const std::function<std::string_view()>& next,
                            const std::string& fileName, ParityMatrix& matrix,
                            std::uint64_t emptyLinesBefore) {
    ParseChunks(fileName, {}, RowsInto(matrix), next, emptyLinesBefore);
}

void ComputeSyndrome(const ParityMatrix& matrix, const CodeBits& bits, SyndromeBits& syndrome) {
    blockcode::ScatterElevenBitsMsbFirst(matrix.syndromeOf(blockcode::PackBits(bits)),
                                         syndrome.data());
}

SyndromeIndex SyndromeIndexOf(const SyndromeBits& syndrome) {
    unsigned index = 0;
    for (const std::uint8_t bit : syndrome) index = 2 * index + (bit & 1u);
    return static_cast<SyndromeIndex>(index);
}

}  // namespace matrixdecoder
