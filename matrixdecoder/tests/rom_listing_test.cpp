/*
 * Checks the text listing of a decoder ROM, from its size and line layout to the place of single
 * table entries, and then how it is written to disk. The text tests split a listing with LinesOf
 * and judge its data lines with IsDataLine, so the layout is checked without a stored copy. The
 * file tests work in the directory of TempDirTest and compare what WriteRomListing leaves there
 * with RomListingText.
 */
#include "matrixdecoder/rom_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "files/io_error.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace matrixdecoder {
namespace {

using testing::HasSubstr;

DecoderRom ReferenceRom() {
    DecoderRom rom;
    BuildDecoderRom(testmatrices::ReferenceMatrix(), rom);
    return rom;
}

// Text after the last CR LF fails the test but is left out of the result; a lone LF stays inside
// its line.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        lines.push_back(text.substr(at, end - at));
    }
    EXPECT_EQ(at, text.size()) << "text after the last CR LF";
    return lines;
}

// "        db      " and eight entries "000h".."020h" joined by ",": 55 characters. The line is
// rebuilt from the values read out of it, so any other spelling of an entry shows.
bool IsDataLine(const std::string& line) {
    // Checked first so that substr stays in range: the last field starts at 16 + 5 * 7 = 51 and
    // its "h" is character 54.
    if (line.size() != 55) return false;
    std::string rebuilt = "        db      ";
    for (int e = 0; e < 8; ++e) {
        const std::string digits = line.substr(16 + 5 * e, 3);
        // Keeps stoi from throwing on a field without digits, and refuses the lower-case digits,
        // signs and blanks it would accept.
        if (digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
        const int value = std::stoi(digits, nullptr, 16);
        if (value > 32) return false;
        char entry[8];
        std::snprintf(entry, sizeof entry, e < 7 ? "%03Xh," : "%03Xh", value);
        rebuilt += entry;
    }
    return rebuilt == line;
}

TEST(RomListing, HasItsFixedShapeWhateverTheTables) {
    DecoderRom random;
    std::mt19937 gen(1);
    // The remainder keeps entries in 0..32, the range IsDataLine accepts.
    for (auto& e : random.decRomA) e = static_cast<std::uint8_t>(gen() % 33);
    for (auto& e : random.decRomB) e = static_cast<std::uint8_t>(gen() % 33);
    for (const DecoderRom& rom : {ReferenceRom(), DecoderRom{}, random}) {
        const std::string text = RomListingText(rom);
        // Two labels of 11 bytes, 512 data lines of 57 and an end line of 13, CR LF included, make
        // 29219.
        EXPECT_EQ(text.size(), kListingBytes);
        const std::vector<std::string> lines = LinesOf(text);
        // Fatal, because the fixed indices below, up to 514, would read past a shorter vector.
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kListingLines));
        EXPECT_EQ(lines[0], "DecROM_A:");
        EXPECT_EQ(lines[257], "DecROM_B:");
        EXPECT_EQ(lines[514], "        end");
        for (int i = 1; i < 514; ++i) {
            if (i == 257) continue;
            ASSERT_TRUE(IsDataLine(lines[i])) << lines[i];
        }
        // Entry 8L+e of table A is the e-th field of line L+1.
        EXPECT_EQ(std::stoi(lines[1 + 100].substr(16 + 5 * 3, 3), nullptr, 16), rom.decRomA[803]);
        // The last field of the last data line: 8 * 255 + 7 = 2047.
        EXPECT_EQ(std::stoi(lines[258 + 255].substr(16 + 5 * 7, 3), nullptr, 16),
                  rom.decRomB[2047]);
    }
}

TEST(RomListing, ReferenceAndZeroMatrixFirstLines) {
    const std::vector<std::string> lines = LinesOf(RomListingText(ReferenceRom()));
    EXPECT_EQ(lines[1], "        db      000h,001h,002h,002h,003h,003h,003h,000h");
    EXPECT_EQ(lines[258], "        db      000h,000h,000h,001h,000h,001h,002h,000h");

    DecoderRom zero;
    BuildDecoderRom(ParityMatrix{}, zero);
    const std::vector<std::string> zeroLines = LinesOf(RomListingText(zero));
    EXPECT_EQ(zeroLines[1], "        db      020h,000h,000h,000h,000h,000h,000h,000h");
}

class RomListingFileTest : public TempDirTest {};

TEST_F(RomListingFileTest, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
    // Longer than the listing, so an overwrite that did not truncate would leave x's at the end.
    const std::string target = Write("rom.asm", std::string(100000, 'x'));
    WriteRomListing(target, ReferenceRom());
    EXPECT_EQ(Read(target), RomListingText(ReferenceRom()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

// The file-system cases are the writer's (output_file_test.cpp); here only what the listing
// adds: its name in refusals and the files handed down to be kept.
TEST_F(RomListingFileTest, RefusesTheFilesItMustNotReplaceNamingTheListing) {
    const std::string matrix = Write("s.txt", testmatrices::ReferenceMatrixFile());
    try {
        WriteRomListing(matrix, ReferenceRom(), {{{matrix, "matrix file it is built from"}}});
        ADD_FAILURE() << "the matrix was overwritten";
    } catch (const files::IoError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "File \"" + matrix +
                      "\": the ROM listing file would overwrite the matrix file it is built from; "
                      "choose another name");
    }
    // Reached whether or not the call threw, so it shows that the refusal came before the matrix
    // was touched.
    EXPECT_EQ(Read(matrix), testmatrices::ReferenceMatrixFile());
    try {
        WriteRomListing("", ReferenceRom());
        ADD_FAILURE() << "no error for the empty name";
    } catch (const files::IoError& e) {
        EXPECT_EQ(std::string(e.what()), "No file name is set for the ROM listing file");
    }
}

}  // namespace
}  // namespace matrixdecoder
