// Differential fuzzing of the matrix file reader: the streaming reader must give the same rows,
// and fail on the same line with the same complaint, as a plain reader that first splits the
// file into whole lines.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "matrixdecoder/io_error.h"
#include "matrixdecoder/parity_matrix.h"

namespace {

using matrixdecoder::ParityMatrix;

struct PlainResult {
    ParityMatrix matrix;
    std::string error;  // empty when the file reads
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

PlainResult ReadPlainly(const std::string& file) {
    // Split at CR, CR LF or LF; the file ends at 0x1A.
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (std::size_t i = 0; i < file.size() && file[i] != 0x1A; ++i) {
        const char c = file[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < file.size() && file[i + 1] == '\n') ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open) lines.push_back(line);

    PlainResult result;
    int rows = 0;
    for (std::size_t n = 0; n < lines.size() && rows < 11; ++n) {
        const std::string& l = lines[n];
        if (l.empty() || l[0] == ';') continue;
        bool blank = true;
        for (const char c : l) blank = blank && IsBlank(c);
        if (blank) continue;
        std::array<std::uint8_t, 32> row{};
        int digits = 0;
        for (std::size_t k = 0; k < l.size() && digits < 32; ++k) {
            if (l[k] == '0' || l[k] == '1') row[digits++] = static_cast<std::uint8_t>(l[k] - '0');
        }
        if (digits < 32) {
            result.error = "line " + std::to_string(n + 1) + " has " + std::to_string(digits) + " binary";
            return result;
        }
        result.matrix.setRow(++rows, row);
    }
    if (rows < 11) {
        result.error = "the file ends after line " + std::to_string(lines.size()) + " with only " +
                       std::to_string(rows) + " of the 11 data lines";
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    const PlainResult expected = ReadPlainly(file);

    ParityMatrix matrix;
    std::string error;
    std::istringstream in(file);
    try {
        matrixdecoder::ReadParityMatrix(in, "fuzz.txt", matrix);
    } catch (const matrixdecoder::IoError& e) {
        error = e.what();
    }
    const bool sameOutcome = expected.error.empty() ? error.empty()
                                                    : error.find(expected.error) != std::string::npos;
    if (!sameOutcome || !(matrix == expected.matrix)) std::abort();
    return 0;
}
