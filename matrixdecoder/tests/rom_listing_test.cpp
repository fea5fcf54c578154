#include "matrixdecoder/rom_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <cstdio>

#include "matrixdecoder/io_error.h"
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
    if (line.size() != 55) return false;
    std::string rebuilt = "        db      ";
    for (int e = 0; e < 8; ++e) {
        const std::string digits = line.substr(16 + 5 * e, 3);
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
    for (auto& e : random.decRomA) e = static_cast<std::uint8_t>(gen() % 33);
    for (auto& e : random.decRomB) e = static_cast<std::uint8_t>(gen() % 33);
    for (const DecoderRom& rom : {ReferenceRom(), DecoderRom{}, random}) {
        const std::string text = RomListingText(rom);
        EXPECT_EQ(text.size(), kListingBytes);
        const std::vector<std::string> lines = LinesOf(text);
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
        EXPECT_EQ(std::stoi(lines[258 + 255].substr(16 + 5 * 7, 3), nullptr, 16), rom.decRomB[2047]);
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
    const std::string target = Write("rom.asm", std::string(100000, 'x'));
    WriteRomListing(target, ReferenceRom());
    EXPECT_EQ(Read(target), RomListingText(ReferenceRom()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(RomListingFileTest, AFailedWriteLeavesThePreviousListingAndNamesFileAndReason) {
    const std::string previous = RomListingText(DecoderRom{});
    const std::string target = Write("rom.asm", previous);
    std::filesystem::create_directory(Path("asdir"));

    struct Case {
        std::string fileName;
        std::string reason;
        bool readOnlyDirectory = false;
    };
    std::vector<Case> cases = {
        {Path("asdir"), "Is a directory"},
        {Path("missing/rom.asm"), "No such file or directory"},
        {"", "No file name is set for the ROM listing file"},
    };
    if (::geteuid() != 0) cases.push_back({target, "Permission denied", true});  // root ignores modes
    for (const Case& c : cases) {
        if (c.readOnlyDirectory) {
            ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
        }
        try {
            WriteRomListing(c.fileName, ReferenceRom());
            ADD_FAILURE() << "no error for " << c.fileName;
        } catch (const IoError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.reason));
            if (!c.fileName.empty()) {
                EXPECT_THAT(e.what(), HasSubstr("\"" + c.fileName + "\""));
            }
        }
        ::chmod(dir_.c_str(), 0755);
        EXPECT_EQ(Read(target), previous);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

// A full disk, simulated by a file-size limit in a child process: the write fails part way and
// the previous listing survives.
TEST_F(RomListingFileTest, AWriteCutShortByAFullDiskLeavesThePreviousListing) {
    const std::string previous = RomListingText(DecoderRom{});
    const std::string target = Write("rom.asm", previous);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            WriteRomListing(target, ReferenceRom());
        } catch (const IoError& e) {
            const std::string message = e.what();
            ::_exit(message.find("cannot write: File too large") != std::string::npos ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error raised, 2: wrong message";
    EXPECT_EQ(Read(target), previous);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

}  // namespace
}  // namespace matrixdecoder
