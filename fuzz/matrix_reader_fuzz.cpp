// Differential fuzzing of the matrix file reader: the reader the program runs (over bytes in
// memory, through the same 64 KiB chunks and parser as a file) must give the same rows, and fail
// with the same message, as a plain reader that first cuts the file at its marks and splits it
// into whole lines.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/io_error.h"
#include "matrixdecoder/parity_matrix.h"

namespace {

using matrixdecoder::ParityMatrix;

struct PlainResult {
    ParityMatrix matrix;
    std::string error;  // empty when the file reads
};

// ASCII text in UTF-16 has a NUL in every other byte.
bool LooksLikeUtf16(std::string_view line) {
    std::array<bool, 2> nul{}, other{};
    for (std::size_t i = 0; i < line.size() && !(other[0] && other[1]); ++i) {
        (line[i] == '\0' ? nul : other)[i % 2] = true;
    }
    return (other[0] && !nul[0] && nul[1] && !other[1]) ||
           (nul[0] && !other[0] && other[1] && !nul[1]);
}

PlainResult ReadPlainly(std::string_view file) {
    PlainResult result;
    const std::string utf16 =
        "the file is UTF-16 text; save it as plain text (ASCII or UTF-8) and load it again";
    if (file.substr(0, 2) == "\xFF\xFE" || file.substr(0, 2) == "\xFE\xFF") {
        result.error = utf16;
        return result;
    }
    if (file.substr(0, 3) == "\xEF\xBB\xBF") file.remove_prefix(3);
    const std::size_t mark = file.find('\x1A');
    const bool marked = mark != std::string_view::npos;
    file = file.substr(0, mark);

    // Split at CR, CR LF or LF.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t cr = file.find('\r'), lf = file.find('\n');  // the next of each from `start`
    for (;;) {
        if (cr < start) cr = file.find('\r', start);
        if (lf < start) lf = file.find('\n', start);
        const std::size_t end = std::min(cr, lf);
        if (end == std::string_view::npos) break;
        lines.push_back(file.substr(start, end - start));
        start = end + (end == cr && lf == end + 1 ? 2 : 1);
    }
    const std::size_t markLine = lines.size() + 1;  // where the mark is, when there is one
    if (start < file.size()) lines.push_back(file.substr(start));  // an unterminated last line
    if (!lines.empty() && LooksLikeUtf16(lines[0])) {
        result.error = utf16;
        return result;
    }

    int rows = 0;
    for (std::size_t n = 0; n < lines.size() && rows < 11; ++n) {
        const std::string_view l = lines[n];
        if (l.empty() || l[0] == ';') continue;
        if (l.find_first_not_of(" \t\v\f") == std::string_view::npos) continue;  // blank
        std::array<std::uint8_t, 32> row{};
        int digits = 0;
        for (std::size_t k = 0; k < l.size() && digits < 32; ++k) {
            if (l[k] == '0' || l[k] == '1') row[digits++] = static_cast<std::uint8_t>(l[k] - '0');
        }
        if (digits < 32) {
            result.error = "line " + std::to_string(n + 1) + " has " + std::to_string(digits) +
                           (digits == 1 ? " binary digit" : " binary digits") +
                           " where 32 are needed";
            if (marked && n + 1 == markLine) {
                result.error += "; the end-of-file mark (byte 0x1A) ends the file in it";
            }
            return result;
        }
        result.matrix.setRow(++rows, row);
    }
    if (rows < 11) {
        const std::string only = " with only " + std::to_string(rows) + " of the 11 data lines";
        result.error = marked ? "the file ends at the end-of-file mark (byte 0x1A) in line " +
                                    std::to_string(markLine) + only
                              : "the file ends after line " + std::to_string(lines.size()) + only;
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const PlainResult expected = ReadPlainly(file);

    ParityMatrix matrix;
    std::string error;
    try {
        matrixdecoder::ReadParityMatrix(file, "fuzz.txt", matrix);
    } catch (const files::IoError& e) {
        error = e.what();
    }
    const std::string expectedError =
        expected.error.empty() ? "" : "File \"fuzz.txt\": " + expected.error;
    if (error != expectedError || !(matrix == expected.matrix)) std::abort();
    return 0;
}
