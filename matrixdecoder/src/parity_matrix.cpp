// Matrix file reader and the syndrome under the matrix.
//
// The reader streams the file byte by byte through a small state machine, so a line of any
// length is read in constant memory: it never holds more of a line than the row being filled.
#include "matrixdecoder/parity_matrix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "matrixdecoder/io_error.h"

namespace matrixdecoder {
namespace {

constexpr char kEndOfFile = 0x1A;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Turns the file's bytes into rows. Feed it every byte while it asks for more, then call
// Finish, which closes an unterminated last line and refuses a file that ended too early.
class MatrixParser {
public:
    MatrixParser(const std::string& fileName, ParityMatrix& matrix)
        : fileName_(fileName), matrix_(matrix) {}

    // Returns false once nothing more is to be read: all 11 rows, or a 0x1A byte.
    bool Feed(char c) {
        if (c == kEndOfFile) return false;
        const bool pairedLineFeed = c == '\n' && afterCarriageReturn_;
        afterCarriageReturn_ = c == '\r';
        if (pairedLineFeed) return true;
        if (c == '\r' || c == '\n') {
            EndLine();
            return rowsFilled_ < kCheckRows;
        }
        TakeCharacter(c);
        return true;
    }

    void Finish() {
        if (kind_ != LineKind::Empty) EndLine();
        if (rowsFilled_ < kCheckRows) {
            throw IoError(fileName_, "the file ends after line " + std::to_string(lineNumber_) +
                                         " with only " + std::to_string(rowsFilled_) +
                                         " of the 11 data lines");
        }
    }

private:
    // What the current line has shown itself to be so far.
    enum class LineKind { Empty, Blank, Comment, Data };

    void TakeCharacter(char c) {
        if (kind_ == LineKind::Empty) kind_ = c == ';' ? LineKind::Comment : LineKind::Blank;
        if (kind_ == LineKind::Blank && !IsBlank(c)) kind_ = LineKind::Data;
        if (kind_ != LineKind::Data || digits_ == kPositions) return;
        if (c == '0' || c == '1') row_[digits_++] = static_cast<std::uint8_t>(c - '0');
    }

    // A row is committed only when complete, so a malformed line leaves its row as it was.
    void EndLine() {
        ++lineNumber_;
        if (kind_ == LineKind::Data) {
            if (digits_ < kPositions) {
                throw IoError(fileName_, "line " + std::to_string(lineNumber_) + " has " +
                                             std::to_string(digits_) +
                                             (digits_ == 1 ? " binary digit" : " binary digits") +
                                             " where 32 are needed");
            }
            matrix_.setRow(++rowsFilled_, row_);
        }
        kind_ = LineKind::Empty;
        digits_ = 0;
    }

    const std::string& fileName_;
    ParityMatrix& matrix_;
    std::array<std::uint8_t, kPositions> row_{};
    LineKind kind_ = LineKind::Empty;
    int digits_ = 0;
    int rowsFilled_ = 0;
    int lineNumber_ = 0;
    bool afterCarriageReturn_ = false;
};

std::string SystemReason() { return std::strerror(errno); }

}  // namespace

void ParityMatrix::set(int row, int column, std::uint8_t value) {
    const auto weight = static_cast<std::uint16_t>(1u << (kCheckRows - row));
    if (((columns_[column - 1] & weight) != 0) == ((value & 1u) != 0)) return;
    columns_[column - 1] ^= weight;
    // Column a multiplies word bit 32 - a; every byte value with that bit set changes its syndrome.
    const int wordBit = kPositions - column;
    auto& table = byteSyndromes_[wordBit / 8];
    for (unsigned v = 0; v < 256; ++v) {
        if (v >> (wordBit % 8) & 1u) table[v] ^= weight;
    }
}

std::array<std::uint8_t, kPositions> ParityMatrix::row(int row) const {
    std::array<std::uint8_t, kPositions> entries{};
    for (int a = 1; a <= kPositions; ++a) entries[a - 1] = at(row, a);
    return entries;
}

void ParityMatrix::setRow(int row, const std::array<std::uint8_t, kPositions>& entries) {
    for (int a = 1; a <= kPositions; ++a) set(row, a, entries[a - 1]);
}

void LoadParityMatrix(const std::string& fileName, ParityMatrix& matrix) {
    RequireFileName(fileName, "matrix file");
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw IoError(fileName, "cannot open for reading: " + SystemReason());

    MatrixParser parser(fileName, matrix);
    char buffer[1 << 16];
    bool wanted = true;
    try {
        while (wanted) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR) continue;
                throw IoError(fileName, "cannot read: " + SystemReason());
            }
            if (got == 0) break;
            for (ssize_t i = 0; i < got && wanted; ++i) wanted = parser.Feed(buffer[i]);
        }
        parser.Finish();
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

void ReadParityMatrix(std::istream& in, const std::string& fileName, ParityMatrix& matrix) {
    MatrixParser parser(fileName, matrix);
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        if (!parser.Feed(static_cast<char>(c))) break;
    }
    if (in.bad()) throw IoError(fileName, "cannot read");
    parser.Finish();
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
