// Fuzzing of the settings reader. Any bytes as "quorvel.ini" must read without harm into two
// names holding no line end; and a well-formed file, with section and key names in any mix of
// cases and the two file names drawn from the input, must give back exactly those names.
#include <unistd.h>

#include <QDir>
#include <QString>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "settings.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

const QString& SettingsDir() {
    static const QString dir = [] {
        char pattern[] = "/tmp/settingsfuzz.XXXXXX";
        Require(::mkdtemp(pattern) != nullptr);
        return QString::fromLocal8Bit(pattern);
    }();
    return dir;
}

void WriteSettings(const std::string& contents) {
    std::ofstream(QDir(SettingsDir()).filePath(kSettingsFileName).toStdString(), std::ios::binary)
        << contents;
}

// The word with each letter's case taken from the bits of `cases`.
std::string MixCase(std::string word, unsigned cases) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        word[i] = static_cast<char>((cases >> (i % 16) & 1u) ? std::toupper(c) : std::tolower(c));
    }
    return word;
}

// A file name as a user could write it on one line: no NUL or line end, no blanks around it
// (the reader strips those, as a profile-file reader does), and no start that would make the
// line a section or a comment.
std::string FileNameFrom(const std::string& raw) {
    std::string name;
    for (const char c : raw) {
        if (c != '\0' && c != '\r' && c != '\n') name += c;
    }
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!name.empty() && blank(name.front())) name.erase(name.begin());
    while (!name.empty() && blank(name.back())) name.pop_back();
    return name;
}

bool HasLineEnd(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    WriteSettings(input);
    const BenchSettings anyFile = LoadSettings(SettingsDir());
    Require(!HasLineEnd(anyFile.RomFileName) && !HasLineEnd(anyFile.MatrixFileName));

    if (size < 2) return 0;
    const unsigned cases = data[0] | data[1] << 8;
    const std::string rest = input.substr(2);
    const std::size_t split = rest.find('|');
    const std::string rom = FileNameFrom(rest.substr(0, split));
    const std::string matrix = split == std::string::npos ? "" : FileNameFrom(rest.substr(split + 1));
    WriteSettings("[" + MixCase("Write", cases) + "]\n" + MixCase("FileName", cases >> 3) + "=" + rom +
                  "\r\n[" + MixCase("Read", cases >> 7) + "]\r\n" + MixCase("FileName", cases >> 11) +
                  " = " + matrix + "\n");
    const BenchSettings wellFormed = LoadSettings(SettingsDir());
    Require(wellFormed.RomFileName == rom);
    Require(wellFormed.MatrixFileName == matrix);
    return 0;
}
