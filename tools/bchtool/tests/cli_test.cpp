// The command line end to end, files included.
#include "bchtool/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "bchtool/report.h"
#include "bchtool/version.h"
#include "bchtool_run.h"
#include "matrixdecoder/rom_listing.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace bchtool {

using analysis::ParityMatrix;
using matrixdecoder::DecoderRom;

namespace {

using testmatrices::MatrixFile;

// Holds nothing of its own: TempDirTest supplies Write, Path and Read, and the suite gets its name
// here. Write returns the path of the file it wrote, so its result goes straight into a command
// line, while Path only names a file, which is how the tests get names of absent inputs and of
// outputs. RunBchtoolWith returns the exit status and the texts of standard output and standard
// error, and each test judges some of the three.
class BchtoolCommand : public TempDirTest {};

TEST_F(BchtoolCommand, ListingIsByteIdenticalToTheWindowsWriter) {
    // The seed is fixed so that a run which fails can be repeated.
    std::mt19937 random(3);
    for (const ParityMatrix& matrix :
         {testmatrices::ReferenceMatrix(), testmatrices::RandomMatrix(random)}) {
        // Both passes write the same m.txt and rom.asm. The ASSERT on the status matters for the
        // second pass: had that run failed, the first pass's rom.asm could still be there to be
        // read below.
        const std::string matrixFile = Write("m.txt", MatrixFile(matrix));
        const Invocation run = RunBchtoolWith({"listing", matrixFile, Path("rom.asm")});
        ASSERT_EQ(run.status, 0) << run.err;
        DecoderRom rom;
        // The expected ROM is built from the matrix in memory, not from the file, so a mistake in
        // reading the matrix file shows up here as well as one in writing the listing.
        matrixdecoder::BuildDecoderRom(matrix, rom);
        EXPECT_EQ(Read(Path("rom.asm")), matrixdecoder::RomListingText(rom));
    }
    // The window's own form of the reference matrix file reads the same.
    const Invocation run = RunBchtoolWith(
        {"listing", Write("ref.txt", testmatrices::ReferenceMatrixFile()), Path("ref.asm")});
    ASSERT_EQ(run.status, 0) << run.err;
    DecoderRom rom;
    matrixdecoder::BuildDecoderRom(testmatrices::ReferenceMatrix(), rom);
    EXPECT_EQ(Read(Path("ref.asm")), matrixdecoder::RomListingText(rom));
}

TEST_F(BchtoolCommand, BadInputNamesFileLineAndReasonAndExits2) {
    const std::string shortLine =
        Write("short.txt", "; c\r\n" + std::string(32, '0') + "\r\n0101\r\n");
    const std::string missing = Path("missing.txt");
    // Three commands get the same bad file, because each must refuse it with the same file name,
    // line and reason and print nothing on standard output.
    const std::vector<std::vector<std::string>> commands = {
        {"listing", shortLine, Path("out.asm")}, {"check", shortLine}, {"compare", shortLine}};
    for (const auto& command : commands) {
        const Invocation run = RunBchtoolWith(command);
        EXPECT_EQ(run.status, 2) << command[0];
        EXPECT_NE(run.err.find(shortLine), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("line 3 has 4 binary digits"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << command[0];
    }
    const Invocation absent = RunBchtoolWith({"compare", missing});
    EXPECT_EQ(absent.status, 2);
    EXPECT_NE(absent.err.find("\"" + missing + "\": cannot open for reading"), std::string::npos)
        << absent.err;
    // The matrix is well formed here, so status 2 can only come from the output: nothing in this
    // test creates the directory no/dir.
    const Invocation unwritable =
        RunBchtoolWith({"listing", Write("ok.txt", MatrixFile(testmatrices::SwappedMatrix())),
                        Path("no/dir/out.asm")});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("no/dir/out.asm"), std::string::npos) << unwritable.err;
}

// Every wrong use is one line "bchtool: ..." and the line that names the help to read: the
// command's once a command is given, bchtool's before.
TEST_F(BchtoolCommand, WrongUseExits2WithOneLineAndWhereHelpIs) {
    // The matrix file exists and is well formed, so in the cases below it is the arguments that
    // are refused, not the input.
    const std::string matrix = Write("m.txt", MatrixFile(testmatrices::SwappedMatrix()));
    const std::string out = Path("out.v");
    // The message need only occur somewhere in the first line of standard error; help is the exact
    // command that the second line must name. A new case for a known command therefore names that
    // command's own help, and a case for an unknown command names "bchtool --help".
    const struct {
        std::vector<std::string> arguments;
        std::string message;
        std::string help;
    } cases[] = {
        {{}, "a subcommand is required", "bchtool --help"},
        {{"frobnicate"}, "unknown command 'frobnicate'", "bchtool --help"},
        {{"comapre", matrix},
         "unknown command 'comapre'; did you mean 'compare'?",
         "bchtool --help"},
        {{"simulat", matrix},
         "unknown command 'simulat'; did you mean 'simulate'?",
         "bchtool --help"},
        {{"rmo", matrix}, "unknown command 'rmo'; did you mean 'rom'?", "bchtool --help"},
        {{"help", "hlep"}, "unknown command 'hlep'; did you mean 'help'?", "bchtool --help"},
        {{"help", "frobnicate"}, "unknown command 'frobnicate'", "bchtool --help"},
        {{"check"}, "MATRIX is required", "bchtool check --help"},
        {{"listing", matrix}, "OUT is required", "bchtool listing --help"},
        {{"compare", matrix, "--colour"}, "not expected: --colour", "bchtool compare --help"},
        {{"compare", matrix, "--jsn"},
         "the following argument was not expected: --jsn; did you mean '--json'?",
         "bchtool compare --help"},
        {{"survey", matrix, "--thread=2"}, "did you mean '--threads'?", "bchtool survey --help"},
        {{"curve", matrix, "--ebn0", "1"}, "--ebn0: at least 3 required", "bchtool curve --help"},
        {{"check", matrix, "extra"}, "not expected: extra", "bchtool check --help"},
        // An option the mode given would ignore.
        {{"compare", matrix, "--slice", "0"},
         "--slice requires --brute-force",
         "bchtool compare --help"},
        {{"compare", matrix, "--brute-force", "--threads", "0"},
         "--threads: 0 is less than 1, the least it takes",
         "bchtool compare --help"},
        {{"compare", matrix, "--brute-force", "--threads", "1025"},
         "--threads: 1025 is more than 1024, the most it takes",
         "bchtool compare --help"},
        // A value that parses but cannot be used.
        {{"curve", matrix, "--p", "0.3", "0.1", "0.1"},
         "from 0.3 to 0.1 is inverted",
         "bchtool curve --help"},
        // A prefix the module's $readmemh strings cannot carry.
        {{"hdl", matrix, out, "--readmemh", ""},
         "--readmemh: the prefix is empty",
         "bchtool hdl --help"},
        {{"hdl", matrix, out, "--readmemh", "a\"b"},
         "the prefix holds a double quote",
         "bchtool hdl --help"},
        {{"hdl", matrix, out, "--readmemh", "a\\b"},
         "the prefix holds a backslash",
         "bchtool hdl --help"},
        {{"hdl", matrix, out, "--readmemh", "a\nb"},
         "the prefix holds a line break",
         "bchtool hdl --help"},
    };
    for (const auto& c : cases) {
        const Invocation run = RunBchtoolWith(c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_TRUE(run.out.empty()) << c.message;
        const std::size_t lineEnd = run.err.find('\n');
        // This has to be an ASSERT: with no line end, lineEnd + 1 would wrap round to 0 and the
        // last comparison would run on the whole text instead of on what follows the first line.
        ASSERT_NE(lineEnd, std::string::npos) << run.err;
        EXPECT_EQ(run.err.substr(0, 9), "bchtool: ") << run.err;
        EXPECT_NE(run.err.substr(0, lineEnd).find(c.message), std::string::npos) << run.err;
        // Compared for equality, not searched, so a message that spills onto a second line or a
        // line after the hint fails. For {"check"} the remainder must be exactly "Run 'bchtool
        // check --help' for more information." and its line end.
        EXPECT_EQ(run.err.substr(lineEnd + 1), "Run '" + c.help + "' for more information.\n");
    }
    // Only the hdl cases name this file. A refused prefix must leave no output behind, not even an
    // empty file.
    EXPECT_FALSE(std::filesystem::exists(out));

    // --version (or -V) needs no command, and gives the licence under the version, as GNU tools do.
    for (const char* flag : {"--version", "-V"}) {
        const Invocation version = RunBchtoolWith({flag});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string("bchtool ") + kVersion +
                                   "\nCopyright (C) 2026-2027 bchbench developers\n"
                                   "License MIT: <https://opensource.org/licenses/MIT>\n");
    }
}

TEST_F(BchtoolCommand, HelpCommandPrintsTheHelpOfBchtoolOrOfACommand) {
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> same;  // the --help these print
    } cases[] = {
        {{"help"}, {"--help"}},
        {{"help", "compare"}, {"compare", "--help"}},
        {{"help", "help"}, {"help", "--help"}},
    };
    for (const auto& c : cases) {
        const Invocation help = RunBchtoolWith(c.arguments);
        EXPECT_EQ(help.status, 0) << help.err;
        // The two outputs are compared with each other and not with a stored text, so the help can
        // be reworded without touching this test. Two empty outputs would also be equal, which the
        // next check rules out.
        EXPECT_EQ(help.out, RunBchtoolWith(c.same).out);
        EXPECT_FALSE(help.out.empty());
    }
}

TEST_F(BchtoolCommand, HelpExits0AndNamesNoMachinesThreadCount) {
    const Invocation help = RunBchtoolWith({"compare", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.err.empty());
    EXPECT_NE(help.out.find("--brute-force"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--map"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("(default: all available)"), std::string::npos) << help.out;
    // A default printed after the option's type would put a number here that depends on the
    // machine. This checks that the form is absent; the line before checks the words that stand in
    // its place.
    EXPECT_EQ(help.out.find("--threads UINT="), std::string::npos) << help.out;
}

// The reference matrix's only disagreements are the 32 patterns with position 32, all forced.
TEST_F(BchtoolCommand, CompareNamesTheForcedErrorsWithPosition32OnTheReferenceMatrix) {
    const Invocation run =
        RunBchtoolWith({"compare", Write("ref.txt", testmatrices::ReferenceMatrixFile())});
    EXPECT_EQ(run.status, 0) << run.err;
    // The numbers follow from the (32,21) code, which has 2^21 = 2097152 code blocks. There are 32
    // single, 496 double and 4960 triple patterns. The 32 singles give 32 * 2097152 = 67108864
    // blocks, of which 31 * 2097152 = 65011712 agree and the 2097152 of position 32 do not. The
    // verdict's 67108864 is another product: 1 single and 31 doubles are 32 forced patterns. A
    // line end at the start of a fragment ties it to the start of a line; the order of the
    // fragments is not checked.
    for (const char* line :
         {"3 (uncorrectable) matches the decoder under test's count 0 with a nonzero syndrome",
          "\nDisagreements: left uncorrected = errors left, no correct bit toggled; wrong bit "
          "toggled = a correct bit toggled; forced = the pattern holds position 32,",
          "Single errors: 1 of 32 disagree, all forced\n"
          "  position 32: left uncorrected, forced: the decoder under test reports 0 with a "
          "nonzero syndrome and toggles nothing\n",
          "  positions 32 and 31: left uncorrected, forced: the decoder under test reports 1 and "
          "toggles position 31\n",
          "  positions 32 and 1: left uncorrected, forced:",
          "Double errors: 31 of 496 disagree, all forced\n", "Triple errors: 0 of 4960 disagree\n",
          "1 one corrected       67108864    65011712     2097152\n",
          "\nVerdict: the decoders disagree only where the position field forces it, on the "
          "67108864 blocks of 32 forced error patterns\n"}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
    }
    const Invocation json = RunBchtoolWith(
        {"compare", "--json", Write("ref.txt", testmatrices::ReferenceMatrixFile())});
    EXPECT_EQ(json.status, 0);
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["total"]["disagree"], 67108864u);
    // The whole object is compared, so a key added to the verdict or dropped from it fails here,
    // while the order of the keys does not matter to nlohmann::json.
    EXPECT_EQ(parsed["verdict"], nlohmann::json::parse(R"({"disagreeingBlocks": 67108864,
        "forcedBlocks": 67108864, "forcedPatterns": 32, "everyDisagreementForced": true})"));
    const nlohmann::json& single = parsed["singleErrors"]["disagree"][0];
    EXPECT_EQ(single["testReport"], "uncorrectable");
    EXPECT_EQ(single["disagreement"], "leftUncorrected");
    EXPECT_EQ(single["forced"], true);
    // The three counts add up to the 2097152 code blocks: with this matrix the outcome of a
    // pattern does not depend on which code block was sent.
    EXPECT_EQ(single["codeBlocks"], nlohmann::json::parse(R"({"agree": 0,
        "leftUncorrected": 2097152, "wrongBitToggled": 0})"));
    const nlohmann::json& doubles = parsed["doubleErrors"];
    EXPECT_EQ(doubles["disagreeing"], 31);
    EXPECT_EQ(doubles["forced"], 31);
    // Patterns list the higher position first. Toggling 31 corrects one of the two errors and
    // leaves position 32 wrong, which is why this one counts as left uncorrected and not as a
    // wrong bit toggled.
    EXPECT_EQ(doubles["disagree"][0]["positions"], nlohmann::json({32, 31}));
    EXPECT_EQ(doubles["disagree"][0]["testToggles"], nlohmann::json({31}));
    EXPECT_EQ(parsed["tripleErrors"]["disagreeing"], 0);
}

// The exit status a CI job acts on: 1 when a verdict does not hold, 2 for bad input whatever
// the verdict would have been, 0 from the commands that give no verdict.
TEST_F(BchtoolCommand, ExitStatusSaysWhetherTheVerdictHolds) {
    const std::string reference = Write("ref.txt", testmatrices::ReferenceMatrixFile());
    const std::string duplicate =
        Write("duplicate.txt", MatrixFile(testmatrices::DuplicateColumnMatrix()));
    const std::string swapped = Write("swapped.txt", MatrixFile(testmatrices::SwappedMatrix()));
    const std::string missing = Path("missing.txt");
    // The duplicate-column matrix appears under both kinds of command: check and compare give 1
    // for it, survey and listing give 0, since they only report or write. The reference matrix
    // shows what --strict changes, from 0 to 1, because its forced disagreements then count.
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"check", reference}, 0},
        {{"check", duplicate}, 1},
        {{"check", swapped}, 1},
        {{"check", missing}, 2},
        {{"compare", reference}, 0},  // every disagreement forced
        {{"compare", reference, "--strict"}, 1},
        {{"compare", duplicate}, 1},
        {{"compare", swapped, "--json"}, 1},
        {{"compare", missing, "--strict"}, 2},
        {{"survey", duplicate}, 0},
        {{"listing", duplicate, Path("rom.asm")}, 0},
    };
    for (const auto& c : cases) {
        const Invocation run = RunBchtoolWith(c.arguments);
        // The failure text reads arguments[1], so each case needs at least two arguments.
        EXPECT_EQ(run.status, c.status) << c.arguments[0] << " " << c.arguments[1] << run.err;
    }
}

TEST_F(BchtoolCommand, HelpGivesEachCommandsExitStatuses) {
    // An empty command stands for bchtool's own help. The lines are fragments, so a row can be
    // given by its start alone.
    const struct {
        std::string command;
        std::vector<std::string> lines;  // beside "2" and "3", which every table has
    } cases[] = {
        {"",
         {"  1  it disagrees: on blocks counted, or on a block or sequence replayed; check:",
          "  4  no verdict within the limits you set", "  5  the decoder under test is faulty",
          "128 + the signal"}},
        {"check", {"  0  the file is a parity-check matrix of the code", "  1  it is not"}},
        {"compare",
         {"  1  it disagrees on a block where nothing forces it (with --strict: on any\n     "
          "block)",
          "  4  no verdict", "  5  the decoder under test is faulty",
          "Forced: the pattern holds position 32, the reference corrects it,"}},
        {"survey", {"  0  the survey is given;", "  4  no verdict", "  5  the decoder"}},
        {"curve", {"  0  the rates are given;", "  1  with --c-library or --hdl:"}},
        {"simulate", {"  0  the rates are given;", "  5  the decoder under test"}},
        {"merge", {"  1  the whole run's verdict", "  2  wrong use"}},
        {"decode", {"  1  bad lines were reported", "--fail-on-disagreement"}},
        {"rom", {"  0  success\n  2  "}},
        {"hdl", {"  0  success\n  2  "}},
        {"listing", {"  0  success\n  2  "}},
    };
    for (const auto& c : cases) {
        // The empty name must not be passed on as an argument, so bchtool's own help is asked for
        // with --help alone.
        const Invocation help =
            RunBchtoolWith(c.command.empty() ? std::vector<std::string>{"--help"}
                                             : std::vector<std::string>{c.command, "--help"});
        ASSERT_EQ(help.status, 0) << c.command;
        const std::string table = ExitStatusTable(c.command);
        // The table must stand in the help unbroken, starting and ending at line ends. The
        // fragments are then sought in the table and not in the help, so the same words elsewhere
        // in the help cannot satisfy them.
        EXPECT_NE(help.out.find("\n" + table + "\n"), std::string::npos) << c.command << help.out;
        for (const std::string& line : c.lines)
            EXPECT_NE(table.find(line), std::string::npos) << c.command << ": " << line;
        EXPECT_NE(table.find("\n  2  wrong use, an unreadable or malformed file"),
                  std::string::npos);
        EXPECT_NE(table.find("\n  3  an internal inconsistency"), std::string::npos);
    }
}

// --help is wrapped at spaces to the width asked for (80 columns off a terminal), descriptions
// under their column, and keeps every word.
TEST_F(BchtoolCommand, HelpIsWrappedToTheWidthItIsGiven) {
    // Splitting at white space removes line ends and indents, so two texts wrapped to different
    // widths give the same list exactly when no word was lost, added, split or moved.
    const auto words = [](const std::string& text) {
        std::istringstream in(text);
        std::vector<std::string> all;
        for (std::string word; in >> word;) all.push_back(word);
        return all;
    };
    for (const char* command : {"", "compare", "simulate", "decode", "rom"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> arguments = {"--help"};
        if (*command != 0) arguments.insert(arguments.begin(), command);
        RunOptions wide;
        // At 1000 columns the help serves as the yardstick whose words the narrower forms must
        // keep.
        wide.helpColumns = 1000;
        const Invocation unwrapped = RunBchtoolWith(arguments, wide);
        for (const std::size_t width : {std::size_t{80}, std::size_t{100}}) {
            RunOptions options;
            options.helpColumns = width;
            const Invocation help = RunBchtoolWith(arguments, options);
            ASSERT_EQ(help.status, 0);
            std::istringstream lines(help.out);
            // Within this loop the name means the flag; the RunOptions of the same name has done
            // its work by now.
            bool wide = false;  // a line beyond 80 columns where more are given
            for (std::string line; std::getline(lines, line);) {
                EXPECT_LE(line.size(), width) << line;
                wide |= line.size() > 80;
                // A further line of a description starts under its column.
                const std::size_t indent = line.find_first_not_of(' ');
                // A blank line gives npos, which is also greater than 5, so it has to be ruled out
                // first. Indents up to 5 are left alone because the exit status table indents its
                // continued rows by 5, as in compare's row for status 1. Anything deeper must be a
                // description and start after exactly 30 spaces.
                if (indent != std::string::npos && indent > 5) {
                    EXPECT_EQ(indent, 30u) << line;
                }
            }
            EXPECT_EQ(words(help.out), words(unwrapped.out)) << width;
            // At 100 columns at least one line must pass 80. Without this, help that was wrapped
            // at 80 whatever the width asked for would meet the limit above in both rounds.
            EXPECT_EQ(wide, width > 80);
        }
    }
    // simulate reads MATRIX itself, after its axis options, and needs it as every command does.
    const std::string simulate = RunBchtoolWith({"simulate", "--help"}).out;
    EXPECT_NE(simulate.find("Usage: bchtool simulate [OPTIONS] MATRIX\n"), std::string::npos);
    EXPECT_NE(simulate.find("\n  MATRIX TEXT REQUIRED "), std::string::npos);
}

// Whatever the command, its JSON starts with the same three keys.
TEST_F(BchtoolCommand, EveryJsonOutputNamesTheToolItsVersionAndItsSchema) {
    // The reference matrix is needed here: check and compare exit with 0 for it, and the loop
    // stops at any other status.
    const std::string m = Write("ref.txt", testmatrices::ReferenceMatrixFile());
    const std::vector<std::vector<std::string>> commands = {
        {"check", m, "--json"},
        {"compare", m, "--json"},
        {"survey", m, "--json"},
        {"curve", m, "--p", "0.01", "0.02", "0.01", "--json"},
        {"simulate", m, "--p", "0.01", "--frames", "1000", "--json"},
    };
    for (const auto& command : commands) {
        const Invocation run = RunBchtoolWith(command);
        ASSERT_EQ(run.status, 0) << command[0] << run.err;
        // ordered_json keeps the keys in the order they were written. Plain nlohmann::json sorts
        // them by name, and the order under test would be lost.
        const auto json = nlohmann::ordered_json::parse(run.out);
        std::vector<std::pair<std::string, nlohmann::ordered_json>> first;
        for (auto it = json.begin(); it != json.end() && first.size() < 4; ++it)
            first.emplace_back(it.key(), it.value());
        // Fewer than four keys must stop the test here, because first[0] to first[3] are read
        // below.
        ASSERT_EQ(first.size(), 4u) << command[0];
        EXPECT_EQ(first[0], (std::pair<std::string, nlohmann::ordered_json>{"tool", "bchtool"}))
            << command[0];
        EXPECT_EQ(first[1], (std::pair<std::string, nlohmann::ordered_json>{"version", kVersion}))
            << command[0];
        EXPECT_EQ(first[2], (std::pair<std::string, nlohmann::ordered_json>{"schema", kJsonSchema}))
            << command[0];
        EXPECT_EQ(first[3].first, "matrix") << command[0];
    }
}

// A file name is any bytes; the JSON must still parse as UTF-8, the bad byte replaced.
TEST_F(BchtoolCommand, JsonStaysValidUtf8WhateverTheFileName) {
    // The byte 0xFF cannot occur in UTF-8, and the quote and the backslash are characters that a
    // JSON string must escape, so one name tries both replacing and escaping.
    const std::string name = Write("m\xff\"\\.txt", testmatrices::ReferenceMatrixFile());
    for (const char* command : {"check", "compare"}) {
        const Invocation run = RunBchtoolWith({command, "--json", name});
        ASSERT_FALSE(run.out.empty()) << command << run.err;
        nlohmann::json parsed;
        // The parser throws on ill-formed UTF-8, so getting through it is the proof that the
        // output is valid.
        ASSERT_NO_THROW(parsed = nlohmann::json::parse(run.out)) << command << run.out;
        // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. The quote and the
        // backslash come back unchanged, as parsing undoes their escapes.
        EXPECT_EQ(parsed["matrix"], Path("m\xEF\xBF\xBD\"\\.txt")) << command;
    }
}

TEST_F(BchtoolCommand, CompareOnSwappedColumnsCountsOverCodeBlocks) {
    const Invocation run = RunBchtoolWith(
        {"compare", Write("swapped.txt", MatrixFile(testmatrices::SwappedMatrix()))});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("the code blocks 2^1 different syndromes"), std::string::npos)
        << run.out;
    // The code blocks fall evenly into two syndromes, 2^20 = 1048576 blocks each, and a single
    // error at position 30 goes wrong in just one of the halves. That is why the count is half of
    // the 2097152 code blocks.
    EXPECT_NE(run.out.find("  position 30: disagree on 1048576 of 2097152 code blocks (wrong bit "
                           "toggled on 1048576, left uncorrected on 0)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nVerdict: the decoders disagree on "), std::string::npos) << run.out;
}

TEST_F(BchtoolCommand, CheckSaysInPlainWordsWhatIsWrong) {
    const std::string referenceFile = Write("ref.txt", testmatrices::ReferenceMatrixFile());
    const Invocation reference = RunBchtoolWith({"check", referenceFile});
    EXPECT_EQ(reference.status, 0);
    // The whole output is compared, so any change of wording has to be made here too. The 32
    // entries of DecROM_A are position 32's single error and its 31 pairs with the other
    // positions.
    EXPECT_EQ(reference.out,
              "Matrix: " + referenceFile +
                  "\n"
                  "Code: the matrix checks the (32,21) code: every code block has syndrome 0 and "
                  "the rank is 11\n"
                  "Columns: all 32 nonzero and distinct: every single error has a syndrome of its "
                  "own\n"
                  "Double errors: all 496 have syndromes of their own, none equal to a single "
                  "error's\n"
                  "Position 32 does not fit the decoder's 5-bit position field: DecROM_A holds it "
                  "in 32 entries and DecROM_B in 0, each read as 0, so the decoder never corrects "
                  "position 32 (1 single and 31 double errors stored with it)\n");

    const std::string duplicateFile =
        Write("duplicate.txt", MatrixFile(testmatrices::DuplicateColumnMatrix()));
    const Invocation duplicate = RunBchtoolWith({"check", duplicateFile});
    EXPECT_EQ(duplicate.status, 1);
    // Positions 7 and 3 each take part in 31 pairs and share one, so 31 + 31 - 1 = 61 double
    // errors involve them and 496 - 61 = 435 remain. The pairs of 32 with 7 and of 32 with 3 have
    // the same syndrome and so share one entry, which leaves 30 doubles and 31 entries.
    EXPECT_EQ(duplicate.out,
              "Matrix: " + duplicateFile +
                  "\n"
                  "Code: not a parity-check matrix of the (32,21) code: the code blocks of 11 of "
                  "the 21 data bits (at positions 31, 29, 26, 23, 22, 21, 20, 18, 16, 14 and 13) "
                  "have a nonzero syndrome, so the decoder under test finds errors in error-free "
                  "blocks\n"
                  "Positions 7 and 3 share column 0x040: the ROM stores position 7 for that "
                  "syndrome, so a single error at position 3 is miscorrected at position 7\n"
                  "Double errors: 61 involve a zero or repeated column and share syndromes "
                  "through it (not listed)\n"
                  "Double errors: the other 435 have syndromes of their own, none equal to a "
                  "single error's\n"
                  "Position 32 does not fit the decoder's 5-bit position field: DecROM_A holds it "
                  "in 31 entries and DecROM_B in 0, each read as 0, so the decoder never corrects "
                  "position 32 (1 single and 30 double errors stored with it)\n");

    const Invocation swapped = RunBchtoolWith(
        {"check", "--json", Write("swapped.txt", MatrixFile(testmatrices::SwappedMatrix()))});
    EXPECT_EQ(swapped.status, 1);
    EXPECT_EQ(nlohmann::json::parse(swapped.out)["checksTheCode"], false) << swapped.out;
}

// Where a count is 1 its noun is singular: a matrix whose only nonzero column is position 32
// puts 32 into one ROM entry, and one data bit's code block has a nonzero syndrome.
TEST_F(BchtoolCommand, CheckPutsACountOfOneInTheSingular) {
    std::array<std::uint16_t, 32> columns{};
    // Position p is at index p - 1. With the other columns zero, each pair that holds position 32
    // has the same syndrome 0x001 as the single error, so the ROM keeps one entry, for the single,
    // and no double.
    columns[32 - 1] = 0x001;
    const Invocation run = RunBchtoolWith(
        {"check", Write("m.txt", MatrixFile(testmatrices::MatrixFromColumns(columns)))});
    EXPECT_EQ(run.status, 1);
    for (const char* part :
         {"the code block of 1 of the 21 data bits (at position 32) has a nonzero syndrome",
          "DecROM_A holds it in 1 entry and DecROM_B in 0",
          "(1 single and 0 double errors stored with it)"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\nin\n" << run.out;
    }
}

TEST(ComparisonText, NamesOneThreadInTheSingular) {
    // The report is filled in by hand and printed directly, so no matrix is read and no
    // brute-force run is needed to see the wording for one thread.
    ComparisonReport report;
    report.bruteForce = true;
    report.threads = 1;
    std::ostringstream out;
    WriteText(out, report);
    EXPECT_NE(out.str().find("each decoded by both decoders on 1 thread;"), std::string::npos)
        << out.str();
}

// The test binary has no drawing module beside it: the report stands, then a plain refusal that
// names where the module was looked for.
TEST_F(BchtoolCommand, CompareWithoutTheDrawingModuleStillReports) {
    const Invocation run = RunBchtoolWith(
        {"compare", Write("ref.txt", testmatrices::ReferenceMatrixFile()), "--map", Path("m.png")});
    // The same comparison without --map exits with 0, so the 2 comes from the picture alone, and
    // the verdict must already be on standard output.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("\nVerdict: the decoders disagree only where"), std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("bchtool: no picture can be drawn: the drawing module"),
              std::string::npos)
        << run.err;
    // On Linux this link leads to the running test binary, so the expected places follow the build
    // directory. For a binary in /b/bin they are /b/bin and /b/lib/bchtool. The expected text
    // stops after "and", so the last place may be anything.
    const std::filesystem::path here =
        std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string places = "(looked in " + here.string() + ", " +
                               (here.parent_path() / "lib" / "bchtool").string() + " and ";
    EXPECT_NE(run.err.find(places), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("m.png")));
}

}  // namespace
}  // namespace bchtool
