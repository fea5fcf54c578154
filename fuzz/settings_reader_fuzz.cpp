// Fuzzing of the settings reader, in memory. Any bytes as "quorvel.ini" must read without harm
// into two names holding no line end, each non-empty exactly when its state says it is set. A
// well-formed file, with section and key names in any mix of cases, any of the three line ends,
// either section first, and the two file names drawn from the input (quoted or not), must give
// back exactly those names, a quoted one without its quotes.
//
// Input layout for the well-formed file: two bytes of letter cases, one byte of choices, then
// the ROM listing's name and the matrix file's name separated by "|".
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// The word with each letter's case taken from the bits of `cases`.
std::string MixCase(std::string word, unsigned cases) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        word[i] = static_cast<char>((cases >> (i % 16) & 1u) ? std::toupper(c) : std::tolower(c));
    }
    return word;
}

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A file name as a user could write it on one line: no NUL or line end. Unquoted, it has no
// blanks around it either (the reader strips those, as a profile-file reader does).
std::string FileNameFrom(std::string_view raw, bool quoted) {
    std::string name(raw);
    std::erase_if(name, [](char c) { return c == '\0' || c == '\r' || c == '\n'; });
    if (quoted) return name;
    const auto first = std::find_if_not(name.begin(), name.end(), IsBlank);
    const auto last = std::find_if_not(name.rbegin(), name.rend(), IsBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

// What the reader must give back for `name` written as the value.
std::string ExpectedName(const std::string& name, bool quoted) {
    if (!quoted && name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        return name.substr(1, name.size() - 2);
    }
    return name;
}

std::string ValueOf(const std::string& name, bool quoted) {
    return quoted ? "\"" + name + "\"" : name;
}

bool HasLineEnd(const std::string& s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

void RequireConsistent(const std::string& name, NameState state) {
    Require(!HasLineEnd(name));
    Require(name.empty() == (state != NameState::Set));
    // Text alone (within the size bound) can lack a section, a key or a value, nothing else.
    Require(state == NameState::Set || state == NameState::SectionMissing ||
            state == NameState::KeyMissing || state == NameState::EmptyValue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const BenchSettings anyFile = ParseSettings(input);
    RequireConsistent(anyFile.RomFileName, anyFile.romState);
    RequireConsistent(anyFile.MatrixFileName, anyFile.matrixState);

    if (size < 3) return 0;
    const unsigned cases = data[0] | data[1] << 8;
    const unsigned choices = data[2];
    const bool quoteRom = (choices & 1u) != 0;
    const bool quoteMatrix = (choices & 2u) != 0;
    static constexpr std::string_view kLineEnds[] = {"\n", "\r\n", "\r", "\n"};
    const std::string lineEnd(kLineEnds[choices >> 2 & 3u]);
    const bool readFirst = (choices & 16u) != 0;

    const std::string_view rest = input.substr(3);
    const std::size_t split = rest.find('|');
    const std::string rom = FileNameFrom(rest.substr(0, split), quoteRom);
    const std::string matrix =
        split == std::string_view::npos ? "" : FileNameFrom(rest.substr(split + 1), quoteMatrix);

    const std::string write = "[" + MixCase("Write", cases) + "]" + lineEnd +
                              MixCase("FileName", cases >> 5) + "=" + ValueOf(rom, quoteRom) +
                              lineEnd;
    const std::string read = "[" + MixCase("Read", cases >> 8) + "]" + lineEnd +
                             MixCase("FileName", cases >> 12) + " = " +
                             ValueOf(matrix, quoteMatrix) + lineEnd;
    const BenchSettings wellFormed = ParseSettings(readFirst ? read + write : write + read);
    Require(wellFormed.RomFileName == ExpectedName(rom, quoteRom));
    Require(wellFormed.MatrixFileName == ExpectedName(matrix, quoteMatrix));
    RequireConsistent(wellFormed.RomFileName, wellFormed.romState);
    RequireConsistent(wellFormed.MatrixFileName, wellFormed.matrixState);
    Require(wellFormed.romState == NameState::Set || wellFormed.romState == NameState::EmptyValue);
    Require(wellFormed.matrixState == NameState::Set ||
            wellFormed.matrixState == NameState::EmptyValue);
    return 0;
}
