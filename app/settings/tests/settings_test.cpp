// The settings reader: the reading rules on text, the file states of LoadSettings on scratch
// nodes, the messages built from them, and the files the build places beside the executable.
#include "settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "blockcode/reference_decoder.h"
#include "matrixdecoder/parity_matrix.h"
#include "temp_dir.h"

// Failures name the state rather than showing its bytes.
void PrintTo(NameState state, std::ostream* out) {
    // Indexed by the enum's numeric value, so the names must stand in the order in which NameState
    // declares its states. FileTooLarge, for example, has the value 3 and picks the fourth name. A
    // state added or moved there needs the same change here, or the lookup gives a wrong name or
    // runs past the array.
    static const char* const kNames[] = {"Set",          "FileMissing",    "NotRegularFile",
                                         "FileTooLarge", "FileUnreadable", "SectionMissing",
                                         "KeyMissing",   "EmptyValue"};
    *out << kNames[static_cast<int>(state)];
}

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// One row of the parsing table. Each row states the expected result for both names, so a value
// that lands in the wrong section shows up as well. The text is a std::string because one row has
// a NUL byte in the middle, which a plain C string would cut off before ParseSettings saw it.
struct TextCase {
    const char* name;
    std::string text;
    std::string rom;
    NameState romState;
    std::string matrix;
    NameState matrixState;
};

// Short forms that keep the table rows readable. SectionMissing and KeyMissing differ only in
// whether the handler was ever called under that section, and the marker lines ensure this for a
// section without keys.
constexpr NameState kSet = NameState::Set;
constexpr NameState kNoSection = NameState::SectionMissing;
constexpr NameState kNoKey = NameState::KeyMissing;
constexpr NameState kEmpty = NameState::EmptyValue;

TEST(ParseSettings, ReadsNamesAndSaysWhyOneIsEmpty) {
    // 307 characters in all, more than the 200-character line buffer inih starts with, so the name
    // arrives whole only because ConfigureIniParser lets that buffer grow.
    const std::string longPath = "/" + std::string(300, 'd') + "/m.txt";
    // Longer than the 64 KiB line buffer the reader once had: still one line, one name.
    const std::string hugeName = std::string(100'000, 'h') + ".asm";
    // Some rows depend on exact lengths. "[Read]" with 193 blanks, and "FileName=" with 190
    // letters, both make 199 characters, which is all that a 200-byte buffer holds beside its NUL.
    // MarkedLines then returns the line without its LF and must serve the LF in the next call,
    // before the marker line. In the quote rows Unquote takes off one outer pair at most, so ""x""
    // becomes "x", and a lone quote is too short to be a pair. In the NUL row the [Write] section
    // lies behind the cut and so counts as missing.
    const TextCase cases[] = {
        {"plain", "[Write]\nFileName=rom.asm\n[Read]\nFileName=matrix.txt\n", "rom.asm", kSet,
         "matrix.txt", kSet},
        {"names in any case", "[wRITE]\r\nfilename=a.asm\r\n[READ]\r\nFILENAME=b.txt\r\n", "a.asm",
         kSet, "b.txt", kSet},
        {"CR line ends", "[Write]\rFileName=a.asm\r[Read]\rFileName=b.txt\r", "a.asm", kSet,
         "b.txt", kSet},
        {"mixed line ends, no last line end", "[Write]\r\nFileName=a\r[Read]\nFileName=b", "a",
         kSet, "b", kSet},
        {"blanks around the value", "[Write]\nFileName =  rom.asm  \n", "rom.asm", kSet, "",
         kNoSection},
        {"25 characters kept whole", "[Read]\nFileName=abcdefghijklmnopqrstu.txt\n", "", kNoSection,
         "abcdefghijklmnopqrstu.txt", kSet},
        {"a semicolon is part of the name", "[Write]\nFileName=out ;1.asm\n", "out ;1.asm", kSet,
         "", kNoSection},
        {"a long path kept whole", "[Read]\nFileName=" + longPath + "\n", "", kNoSection, longPath,
         kSet},
        {"a 100,000-character name kept whole", "[Write]\nFileName=" + hugeName + "\n[Read]\n",
         hugeName, kSet, "", kNoKey},
        {"other keys and sections ignored",
         "[Other]\nFileName=x\n[Write]\nName=y\nFileName=rom.asm\n", "rom.asm", kSet, "",
         kNoSection},
        {"first occurrence wins", "[Read]\nFileName=first.txt\nFileName=second.txt\n", "",
         kNoSection, "first.txt", kSet},
        {"an empty first occurrence wins too", "[Read]\nFileName=\n[read]\nFileName=late.txt\n", "",
         kNoSection, "", kEmpty},
        {"sections without keys", "[Write]\n[Read]\n", "", kNoKey, "", kNoKey},
        // inih reads a line of 199 characters into its first buffer and asks for the rest.
        {"a last section as long as the line buffer, no line end", "[Read]" + std::string(193, ' '),
         "", kNoSection, "", kNoKey},
        {"a value as long as the line buffer", "[Read]\nFileName=" + std::string(190, 'v') + "\r",
         "", kNoSection, std::string(190, 'v'), kSet},
        {"sections with other keys only", "[Write]\nName=a\n[Read]\nFile=b\n", "", kNoKey, "",
         kNoKey},
        // A key line has an equals sign, and the key is all before the first one.
        {"a colon in place of the equals sign", "[Write]\nFileName: rom.asm\n[Read]\nFileName\n",
         "", kNoKey, "", kNoKey},
        {"a colon before the equals sign", "[Read]\nFileName:x=m.txt\n", "", kNoSection, "",
         kNoKey},
        {"a colon line before the key", "[Read]\nFileName: a.txt\nFileName=b.txt\n", "", kNoSection,
         "b.txt", kSet},
        {"a colon in the value", "[Write]\nFileName = C:rom.asm\n", "C:rom.asm", kSet, "",
         kNoSection},
        {"empty file", "", "", kNoSection, "", kNoSection},
        {"commented-out sections", "; [Write]\n# [Read]\nFileName=x\n", "", kNoSection, "",
         kNoSection},
        {"a header without its bracket opens no section", "[Read\nFileName=x\n", "", kNoSection, "",
         kNoSection},
        {"a UTF-8 byte-order mark before the first section", "\xEF\xBB\xBF[Write]\nFileName=r\n",
         "r", kSet, "", kNoSection},
        {"a NUL byte ends the text", "[Read]\nFileName=a\0b\n[Write]\nFileName=c\n"s, "",
         kNoSection, "a", kSet},
        // Quotes: removed only as a pair around the whole value.
        {"quoted", "[Write]\nFileName=\"rom.asm\"\n[Read]\nFileName = \"m.txt\" \n", "rom.asm",
         kSet, "m.txt", kSet},
        {"quotes keep inner blanks", "[Write]\nFileName=\" a b \"\n", " a b ", kSet, "",
         kNoSection},
        {"one pair only", "[Write]\nFileName=\"\"x\"\"\n", "\"x\"", kSet, "", kNoSection},
        {"quoted empty value", "[Write]\nFileName=\"\"\n", "", kEmpty, "", kNoSection},
        {"a lone quote stays", "[Write]\nFileName=\"\n", "\"", kSet, "", kNoSection},
        {"a quote at one end only stays", "[Write]\nFileName=\"a\n[Read]\nFileName=b\"\n", "\"a",
         kSet, "b\"", kSet},
        {"quotes inside stay", "[Write]\nFileName=\"a\"b\n", "\"a\"b", kSet, "", kNoSection},
        {"single quotes stay", "[Write]\nFileName='rom.asm'\n", "'rom.asm'", kSet, "", kNoSection},
    };
    // The checks are EXPECT, not ASSERT, so a failing row does not hide the ones after it; the
    // trace adds the row's name to each failure.
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BenchSettings settings = ParseSettings(c.text);
        EXPECT_EQ(settings.RomFileName, c.rom);
        EXPECT_EQ(settings.romState, c.romState);
        EXPECT_EQ(settings.MatrixFileName, c.matrix);
        EXPECT_EQ(settings.matrixState, c.matrixState);
    }
}

// Checks both sides of the size limit. The valid part has 22 characters, so 1,048,554 blanks bring
// the text to exactly 1,048,576. They form one long last line without a key, which must leave the
// name already read alone.
TEST(ParseSettings, RefusesTextBeyondTheBound) {
    const std::string valid = "[Read]\nFileName=m.txt\n";
    std::string atBound = valid + std::string(kMaxSettingsBytes - valid.size(), ' ');
    EXPECT_EQ(ParseSettings(atBound).MatrixFileName, "m.txt");
    // A single blank more crosses the limit. The size is checked before any parsing, so even the
    // valid name at the start is not taken, and both names get the same state.
    atBound += ' ';
    const BenchSettings over = ParseSettings(atBound);
    EXPECT_EQ(over.MatrixFileName, "");
    EXPECT_EQ(over.matrixState, NameState::FileTooLarge);
    EXPECT_EQ(over.romState, NameState::FileTooLarge);
}

// The expected messages are spelled out in full, because NoFileNameMessage joins them from three
// pieces: which file is wanted, which settings file was read, and the reason from
// DescribeEmptyName.
TEST(SettingsMessages, NameTheFileTheSectionAndTheReason) {
    const fs::path file = "/opt/bench/quorvel.ini";
    const std::string matrix =
        "No file name is set for the matrix file: the settings file "
        "\"/opt/bench/quorvel.ini\" ";
    const std::string rom =
        "No file name is set for the ROM listing file: the settings file "
        "\"/opt/bench/quorvel.ini\" ";
    // An empty text has no line at all, so neither section is seen. The path is only recorded for
    // the message; nothing is opened under it.
    const BenchSettings noSections = ParseSettings("", file);
    EXPECT_EQ(NoFileNameMessage(noSections, SettingsEntry::Matrix),
              matrix + "has no [Read] section");
    EXPECT_EQ(NoFileNameMessage(noSections, SettingsEntry::RomListing),
              rom + "has no [Write] section");

    // Gives the two names different reasons from one text: [Read] is known only through its marker
    // line, while [Write] has the key with nothing after the equals sign.
    const BenchSettings noKey = ParseSettings("[Read]\n[Write]\nFileName=\n", file);
    EXPECT_EQ(NoFileNameMessage(noKey, SettingsEntry::Matrix),
              matrix + "has no FileName key in its [Read] section");
    EXPECT_EQ(NoFileNameMessage(noKey, SettingsEntry::RomListing),
              rom + "has an empty FileName in its [Write] section");

    // With one name set, its reason is empty while the other name keeps its own state, so the two
    // are judged independently.
    const BenchSettings set = ParseSettings("[Read]\nFileName=m.txt\n", file);
    EXPECT_EQ(DescribeEmptyName(set, SettingsEntry::Matrix), "");
    EXPECT_EQ(FileNameOf(set, SettingsEntry::Matrix), "m.txt");
    EXPECT_EQ(StateOf(set, SettingsEntry::RomListing), NameState::SectionMissing);
}

// ---- LoadSettings on scratch nodes ----------------------------------------------------------

class LoadSettingsTest : public TempDirTest {
protected:
    // The exact path LoadSettings(dir_) opens, so whatever node a test puts here is the one being
    // read.
    std::string SettingsPath() const { return Path(kSettingsFileName); }
};

// Makes the node under test at `settingsPath`, scratch nodes beside it in `dir`.
struct FileCase {
    // Identifies the row in the failure trace.
    const char* name;
    // Returns whether the node could be made, so that a failed setup is not mistaken for a wrong
    // answer from LoadSettings.
    std::function<bool(const fs::path& dir, const fs::path& settingsPath)> make;
    // Expected for both names, since a file that is refused never reaches the parser.
    NameState state;
    std::string tail;  // after the quoted path in the message
};

// Links are followed by open, so the result depends on what they lead to: a dangling link fails
// with ENOENT and counts as missing, while a link to itself fails with another error and is
// reported as unreadable with the system's text. Nodes that do open are judged by fstat on the
// descriptor, first by type and then by size.
TEST_F(LoadSettingsTest, RefusesWhatIsNotASmallRegularFileWithTheReason) {
    const FileCase cases[] = {
        {"missing", [](auto&, auto&) { return true; }, NameState::FileMissing, "does not exist"},
        {"dangling link",
         [](auto& dir, auto& p) { return ::symlink((dir / "gone").c_str(), p.c_str()) == 0; },
         NameState::FileMissing, "does not exist"},
        {"directory", [](auto&, auto& p) { return ::mkdir(p.c_str(), 0700) == 0; },
         NameState::NotRegularFile, "is not a regular file"},
        // Opening a FIFO for reading would wait for a writer; the test would hang.
        {"FIFO", [](auto&, auto& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
         NameState::NotRegularFile, "is not a regular file"},
        {"link to a FIFO",
         [](auto& dir, auto& p) {
             // The FIFO lies under another name and only the link has the settings name. Because
             // fstat looks at the opened node and not at the link, the answer is the same as for a
             // FIFO placed there directly.
             return ::mkfifo((dir / "fifo").c_str(), 0600) == 0 &&
                    ::symlink((dir / "fifo").c_str(), p.c_str()) == 0;
         },
         NameState::NotRegularFile, "is not a regular file"},
        {"link loop", [](auto&, auto& p) { return ::symlink(p.c_str(), p.c_str()) == 0; },
         NameState::FileUnreadable, "cannot be read: Too many levels of symbolic links"},
        {"one byte over the bound",
         [](auto&, auto& p) {
             // A stream converts to bool only explicitly, hence the cast. The file has 1,048,577
             // bytes, so its size from fstat is enough to refuse it before anything is read.
             return static_cast<bool>(std::ofstream(p, std::ios::binary)
                                      << std::string(kMaxSettingsBytes + 1, '\n'));
         },
         NameState::FileTooLarge, "is larger than 1 MiB"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts with an empty directory. A node left by the row before would make
        // mkdir, mkfifo or symlink fail because the name is already taken.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        // Ends the whole test, remaining rows included, when the node could not be made.
        ASSERT_TRUE(c.make(dir_, SettingsPath()));
        const BenchSettings settings = LoadSettings(dir_);
        EXPECT_EQ(settings.RomFileName, "");
        EXPECT_EQ(settings.MatrixFileName, "");
        EXPECT_EQ(settings.romState, c.state);
        EXPECT_EQ(settings.matrixState, c.state);
        // The path is recorded even when the file is refused, because the message has to name it.
        EXPECT_EQ(settings.settingsFile, fs::path(SettingsPath()));
        EXPECT_EQ(NoFileNameMessage(settings, SettingsEntry::Matrix),
                  "No file name is set for the matrix file: the settings file \"" + SettingsPath() +
                      "\" " + c.tail);
    }
}

// An endless character device (what /dev/zero is) made in the scratch directory: refused at
// once, nothing read from it.
TEST_F(LoadSettingsTest, RefusesADeviceWithoutReadingIt) {
    // Making a device node needs a privilege that ordinary users lack, so without it the test is
    // skipped and not failed.
    if (::mknod(SettingsPath().c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
        GTEST_SKIP() << "cannot make a device node here (needs CAP_MKNOD)";
    }
    // The state also shows that the type check came first. Such a device reports size 0 and never
    // ends, so reading it would have run to the limit and given FileTooLarge instead.
    EXPECT_EQ(LoadSettings(dir_).matrixState, NameState::NotRegularFile);
}

// The 53 valid bytes are padded to exactly kMaxSettingsBytes. ReadSettingsFile makes room for one
// byte more, and its next read returns 0, which shows the file ends there, so the total is not
// above the limit and the text is parsed.
TEST_F(LoadSettingsTest, ReadsAFileAtTheBoundAndThroughALink) {
    const std::string valid = "[Write]\r\nFileName=\"rom.asm\"\r\n[Read]\r\nFileName=m.txt\r\n";
    Write("real.ini", valid + std::string(kMaxSettingsBytes - valid.size(), ' '));
    ASSERT_EQ(::symlink(Path("real.ini").c_str(), SettingsPath().c_str()), 0);
    const BenchSettings settings = LoadSettings(dir_);
    EXPECT_EQ(settings.RomFileName, "rom.asm");
    EXPECT_EQ(settings.MatrixFileName, "m.txt");
    EXPECT_EQ(settings.romState, NameState::Set);
}

// As root every file is readable, so the permission case needs an ordinary user.
TEST_F(LoadSettingsTest, GivesTheReasonAFileCannotBeRead) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 0000";
    Write(kSettingsFileName, "[Read]\nFileName=m.txt\n");
    // The mode is taken away after writing. Then open itself fails with EACCES, and that errno
    // becomes the reason in the message.
    ASSERT_EQ(::chmod(SettingsPath().c_str(), 0), 0);
    const BenchSettings settings = LoadSettings(dir_);
    EXPECT_EQ(settings.matrixState, NameState::FileUnreadable);
    EXPECT_EQ(DescribeEmptyName(settings, SettingsEntry::Matrix),
              "the settings file \"" + SettingsPath() + "\" cannot be read: Permission denied");
}

// The bench passes the executable's directory; the current directory plays no part, except
// that a relative directory is taken from it and recorded as a full path.
TEST_F(LoadSettingsTest, ReadsInTheGivenDirectoryNotTheCurrentOne) {
    // The subdirectory stays empty, and the valid settings file goes one level up, into what
    // becomes the current directory. A lookup there by mistake would find real names and fail the
    // checks below.
    fs::create_directory(dir_ / "exe");
    Write(kSettingsFileName, "[Write]\nFileName=rom.asm\n[Read]\nFileName=matrix.txt\n");
    const fs::path previous = fs::current_path();
    // The current directory belongs to the whole process, so the old one is kept and put back
    // before the checks, which then do not depend on it.
    fs::current_path(dir_);
    const BenchSettings beside = LoadSettings(dir_ / "exe");
    const BenchSettings relative = LoadSettings("exe");
    fs::current_path(previous);

    EXPECT_EQ(beside.MatrixFileName, "");
    EXPECT_EQ(beside.matrixState, NameState::FileMissing);
    // The relative "exe" was made absolute during the load, so the recorded path still names the
    // same file after the current directory has changed back.
    EXPECT_EQ(relative.settingsFile, dir_ / "exe" / kSettingsFileName);
    EXPECT_EQ(relative.matrixState, NameState::FileMissing);
}

// ---- The files placed beside the executable -------------------------------------------------

TEST(ShippedFiles, SettingsNameTheShippedMatrix) {
    // BENCH_DATA_DIR must be a string literal, since the matrix test below joins it to a file name
    // at compile time.
    const BenchSettings settings = LoadSettings(BENCH_DATA_DIR);
    EXPECT_EQ(settings.RomFileName, "rom.asm");
    EXPECT_EQ(settings.MatrixFileName, "matrix.txt");
}

// Column a of the matrix must hold the reference decoder's syndrome of an error at position a,
// i.e. at CodeWord bit 32 - a; then the decoder under test agrees with the reference decoder.
TEST(ShippedFiles, MatrixIsTheReferenceMatrix) {
    matrixdecoder::ParityMatrix matrix;
    matrixdecoder::LoadParityMatrix(BENCH_DATA_DIR "/matrix.txt", matrix);
    // Columns count from 1 while the syndrome table is indexed by CodeWord bit, in the opposite
    // direction: column 1 is compared with entry 31, column 2 with entry 30. The column number is
    // added to the failure text, so a wrong matrix file shows which columns differ.
    for (int a = 1; a <= blockcode::kPositions; ++a) {
        EXPECT_EQ(matrixdecoder::ColumnValue(matrix, a),
                  blockcode::RefColumnSyndromes[static_cast<std::size_t>(32 - a)])
            << "column " << a;
    }
}

}  // namespace
