// encode and decode end to end: round trips through the injected errors, the pager words, bad
// lines, the JSON Lines and CSV forms, binary records, and the bench's batch path against the
// table decoders of --code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bchtool_run.h"
#include "temp_dir.h"

namespace bchtool {
namespace {

// Drives encode and decode through whole command lines and judges them by output text, error text
// and exit status. A test writes its input into the scratch directory, hands the path to `Run`,
// and then `BodyLines` and `Fields` cut the output into values that can be compared with the data
// that went in. Most tests share the reference matrix, while blocks written by an encode run are
// often the input of the decode run after it, so those runs depend on their order. Random data
// comes from fixed seeds, which keeps a failure repeatable.
std::string SourcePath(const std::string& name) { return std::string(BCH_SOURCE_DIR) + "/" + name; }
const std::string kMatrix = SourcePath("app/data/matrix.txt");

// The lines of a text output after its first, the comment that states the code and bit order.
std::vector<std::string> BodyLines(const std::string& text) {
    // The header check is an EXPECT because the fatal ASSERT form cannot be used in a function
    // that returns a value. On empty output the check fails and the result is an empty vector.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("# bchtool ", 0), 0u) << line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// A decode line: received, reference block and result, under-test block and result, agreement.
std::vector<std::string> Fields(const std::string& line) {
    // Splits at white space, so "7A89C197 7A89C197 0 7A89C197 0 agree" gives six fields, with the
    // reference result at index 2. That field holds the number of corrected errors, or the word
    // "flagged".
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    EXPECT_EQ(fields.size(), 6u) << line;
    return fields;
}

// Stops at the first character that is not a hexadecimal digit and throws if there is none at the
// start. The blocks passed here have at most 8 digits, so the cast loses nothing.
std::uint32_t Hex(const std::string& text) {
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

// Moves bit i to bit width - 1 - i and drops bits at or above `width`: 6 (110) with width 3
// becomes 3 (011). Blocks are reversed over 32 bits and data words over 21, and the two widths are
// not interchangeable.
std::uint32_t Reversed(std::uint32_t value, int width) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < width; ++i) reversed |= (value >> i & 1u) << (width - 1 - i);
    return reversed;
}

// Writes no leading zeros, so 0x0F5138 becomes "F5138" and the lines vary in length. A caller that
// needs a fixed number of digits must know that the top digit is not zero.
std::string HexLines(const std::vector<std::uint32_t>& values) {
    std::ostringstream text;
    for (const std::uint32_t v : values) text << std::hex << std::uppercase << v << "\n";
    return text.str();
}

// Adds to the scratch directory a way to run the tool and check its exit status in one step.
class StreamCommandsTest : public TempDirTest {
protected:
    // A wrong status is recorded with the tool's error text but does not end the test, so the
    // caller's later checks still run on whatever was printed.
    Invocation Run(const std::vector<std::string>& line, int status = 0) const {
        const Invocation run = RunBchtoolWith(line);
        EXPECT_EQ(run.status, status) << run.err;
        return run;
    }
};

TEST_F(StreamCommandsTest, RoundTripsGiveTheDataBackThroughUpToTwoErrorsAndFlagThree) {
    std::mt19937 random(21);
    std::vector<std::uint32_t> data(2000);
    // Keeps 21 bits, the width of a data word; a wider value would be skipped by encode and the
    // line counts would no longer match.
    for (auto& d : data) d = random() & 0x1FFFFF;
    const std::string dataFile = Write("data.txt", HexLines(data));
    for (const std::string order : {"msb-first", "lsb-first"}) {
        for (const int errors : {0, 1, 2, 3}) {
            SCOPED_TRACE(order + ", " + std::to_string(errors) + " errors");
            const std::string blocks = Path("blocks.txt");
            // Each round overwrites the same blocks file, so the decode below must follow its own
            // encode. The error count doubles as the seed, giving each count its own repeatable
            // error pattern.
            Run({"encode", dataFile, "--order", order, "--inject", std::to_string(errors), "--seed",
                 std::to_string(errors), "-o", blocks});
            const Invocation decoded = Run({"decode", kMatrix, blocks, "--order", order});
            const std::vector<std::string> lines = BodyLines(decoded.out);
            ASSERT_EQ(lines.size(), data.size());
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const std::vector<std::string> f = Fields(lines[i]);
                const std::uint32_t received = Hex(f[0]), reference = Hex(f[1]);
                // Three errors are past what can be corrected, so the decoder has to flag the
                // block and hand it back as received. There is no corrected data to compare, hence
                // the `continue`.
                if (errors == 3) {
                    ASSERT_EQ(f[2], "flagged") << lines[i];
                    ASSERT_EQ(reference, received) << lines[i];
                    continue;
                }
                ASSERT_EQ(f[2], std::to_string(errors)) << lines[i];
                // Checks the claimed count independently: the corrected block must differ from the
                // received one in exactly that many bits.
                ASSERT_EQ(std::popcount(received ^ reference), errors) << lines[i];
                // In msb-first order the data sits above the 11 check bits, so 7A89C197 >> 11
                // gives 0F5138. In lsb-first order it is the low 21 bits.
                const std::uint32_t sent =
                    order == "msb-first" ? reference >> 11 : reference & 0x1FFFFF;
                ASSERT_EQ(sent, data[i]) << lines[i];
            }
            EXPECT_NE(decoded.err.find("Blocks: 2000 decoded\n"), std::string::npos) << decoded.err;
        }
    }
}

TEST_F(StreamCommandsTest, PagerIdleAndSyncWordsAreCodeBlocksInMsbFirstOrder) {
    const std::vector<std::uint32_t> words = {0x7A89C197, 0x7CD215D8};
    const Invocation msb = Run({"decode", kMatrix, Write("words.txt", HexLines(words))});
    // Zero corrections from both decoders show that the two words already are code blocks.
    EXPECT_EQ(BodyLines(msb.out),
              (std::vector<std::string>{"7A89C197 7A89C197 0 7A89C197 0 agree",
                                        "7CD215D8 7CD215D8 0 7CD215D8 0 agree"}));
    // Feeds back only the top 21 bits, so the 11 check bits in the expected words must come from
    // the encoder.
    const Invocation encoded =
        Run({"encode", Write("data.txt", HexLines({words[0] >> 11, words[1] >> 11}))});
    EXPECT_EQ(BodyLines(encoded.out), (std::vector<std::string>{"7A89C197", "7CD215D8"}));

    // Every word bit-reversed, data and block alike.
    const std::vector<std::uint32_t> reversed = {Reversed(words[0], 32), Reversed(words[1], 32)};
    const std::string reversedFile = Write("reversed.txt", HexLines(reversed));
    for (const std::string& line :
         BodyLines(Run({"decode", kMatrix, reversedFile, "--order", "lsb-first"}).out))
        EXPECT_EQ(Fields(line)[2], "0") << line;
    // The same file read in the default order must not pass as error-free, which proves that the
    // order option changes the decoding.
    for (const std::string& line : BodyLines(Run({"decode", kMatrix, reversedFile}).out))
        EXPECT_NE(Fields(line)[2], "0") << line;
    const Invocation lsb = Run({"encode", "--order", "lsb-first",
                                Write("lsb.txt", HexLines({Reversed(words[0] >> 11, 21)}))});
    // `HexLines` ends with a line feed, and `substr` cuts it off. Taking 8 characters works
    // because the reversed word, E983915E, fills all eight digits.
    EXPECT_EQ(BodyLines(lsb.out), (std::vector<std::string>{HexLines({reversed[0]}).substr(0, 8)}));
}

TEST_F(StreamCommandsTest, BadLinesAreReportedWithTheirNumbersAndSkippedOrRefusedWithStrict) {
    const std::string blocks =
        Write("blocks.txt",
              "7A89C197\nnot hex\n0x123456789\n\n# a comment\r\n 7cd215d8\r\n"
              "7A89C19\n");
    const Invocation lenient = Run({"decode", kMatrix, blocks}, 1);
    EXPECT_EQ(BodyLines(lenient.out).size(), 3u);
    const std::string prefix = "bchtool: File \"" + blocks + "\": ";
    EXPECT_EQ(
        lenient.err.substr(0, lenient.err.find("Blocks:")),
        prefix + "line 2 is not hexadecimal: a block is up to 8 hexadecimal digits; skipped\n" +
            prefix + "line 3 has 9 hexadecimal digits, more than the 8 of a block; skipped\n");
    EXPECT_NE(lenient.err.find("Blocks: 3 decoded, 2 bad lines skipped\n"), std::string::npos);

    // With --strict the first bad line ends the run with status 2 before anything is printed, not
    // even the header comment, and the message loses its "; skipped".
    const Invocation strict = Run({"decode", kMatrix, blocks, "--strict"}, 2);
    EXPECT_EQ(strict.out, "");
    EXPECT_EQ(strict.err,
              prefix + "line 2 is not hexadecimal: a block is up to 8 hexadecimal digits\n");

    // Both words have six digits, so a digit count cannot tell them apart: 200000 has bit 21 set,
    // one above the widest data word, 1FFFFF.
    const std::string data = Write("data.txt", "1FFFFF\n200000\n");
    const Invocation wide = Run({"encode", data}, 1);
    EXPECT_EQ(BodyLines(wide.out), std::vector<std::string>{"FFFFFFFF"});
    EXPECT_EQ(wide.err, "bchtool: File \"" + data +
                            "\": line 2 holds a data word wider than 21 bits; skipped\n");
    EXPECT_EQ(Run({"encode", data, "--strict"}, 2).out, "");
}

TEST_F(StreamCommandsTest, ALineLongerThanTheReaderHoldsIsOneBadLineWhereverItLies) {
    // The same 4,097 characters are one bad line at the start of the stream, inside the first of
    // the reader's 1 MiB chunks, and across chunks; 3 MB without a line end spans several; a
    // comment is a comment at any length.
    const std::string over(4097, 'A');
    const std::string blocks =
        Write("long.txt", over + "\n7A89C197\n#" + std::string(5000, 'x') + "\n" +
                              std::string((1 << 20) - 9000, '#') + "\n" + over + "\n" +
                              std::string(3 << 20, 'A') + "\n  #" + std::string(5000, 'x') + "\n" +
                              std::string(4096, 'A').replace(0, 8, "7CD215D8") + "\n");
    const Invocation run = Run({"decode", kMatrix, blocks}, 1);
    EXPECT_EQ(BodyLines(run.out),
              (std::vector<std::string>{"7A89C197 7A89C197 0 7A89C197 0 agree"}));
    const std::string prefix = "bchtool: File \"" + blocks + "\": line ";
    const std::string reason = " is longer than 4096 characters; skipped\n";
    // The exact text proves that an overlong line yields one message however many chunks it spans,
    // and that the numbering stays right after it.
    EXPECT_EQ(run.err.substr(0, run.err.find("Blocks:")),
              prefix + "1" + reason + prefix + "5" + reason + prefix + "6" + reason + prefix +
                  "8 has 4096 hexadecimal digits, more than the 8 of a block; skipped\n");
}

TEST_F(StreamCommandsTest, LinesEndAtLfCrLfOrALoneCrAsInAMatrixFile) {
    // A CR LF split by the reader's chunk boundary is one line end.
    const std::string boundary = std::string((1 << 20) - 1 - 9, '#') + "\n7A89C197\r\n";
    const struct {
        std::string text;
        std::vector<std::string> received;
        std::string errors;  // before the summary
    } cases[] = {
        {"7A89C197\r7CD215D8\r\n\r\n7A89C196\rzz\n",
         {"7A89C197", "7CD215D8", "7A89C196"},
         "line 5 is not hexadecimal"},
        {"\r\r\n\n7A89C197", {"7A89C197"}, ""},
        {boundary + "zz\r", {"7A89C197"}, "line 3 is not hexadecimal"},
    };
    for (const auto& c : cases) {
        const std::string file = Write("crs.txt", c.text);
        const Invocation run = Run({"decode", kMatrix, file}, c.errors.empty() ? 0 : 1);
        std::vector<std::string> received;
        for (const std::string& line : BodyLines(run.out)) received.push_back(Fields(line)[0]);
        // Only the first 40 characters go into the failure message, since one of the inputs is
        // over a megabyte long.
        EXPECT_EQ(received, c.received) << c.text.substr(0, 40);
        const std::string errors = run.err.substr(0, run.err.find("Blocks:"));
        if (c.errors.empty()) {
            EXPECT_EQ(errors, "");
        } else {
            // The closing quote and colon tie the expected text to the place right after the file
            // name.
            EXPECT_NE(errors.find("\": " + c.errors), std::string::npos) << errors;
        }
    }
}

TEST_F(StreamCommandsTest, AMessageShowsAControlCharacterOfANameAsAQuestionMark) {
    const std::string file = Write("a\nb\x1b[31m.txt", "zz\n");
    const Invocation run = Run({"decode", kMatrix, file}, 1);
    // The line feed and the escape character each become one question mark, while the printable
    // "[31m" after the escape stays.
    EXPECT_NE(run.err.find("File \"" + Path("a?b?[31m.txt") + "\": line 1 is not hexadecimal"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
}

TEST_F(StreamCommandsTest, FailOnDisagreementJudgesTheBlocksAsCompareDoes) {
    // 80000000 is a single error at position 32, which the bench's 5-bit field cannot correct:
    // forced. The duplicate column's decoder miscorrects the double error at positions 3 and 2.
    const std::string forced = Write("forced.txt", "7A89C197\n80000000\n");
    // Position p is bit p - 1, so 80000000 is position 32 and 00000006 is positions 3 and 2. With
    // the duplicate column both blocks disagree, but only the second disagreement is unforced.
    const std::string unforced = Write("unforced.txt", "80000000\n00000006\n");
    const std::string bad = Write("bad.txt", "7A89C197\nnot hex\n");
    const std::string duplicate = SourcePath("examples/duplicate-column.txt");
    // With --fail-on-disagreement alone, only unforced disagreements fail the run, and the summary
    // gives their number in brackets when there are disagreements. Adding --strict-agreement makes
    // forced ones count too and removes the brackets. In the last case the status of 1 comes from
    // the bad line, as the one decoded block agrees.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string agreement;  // the summary's last line
    } cases[] = {
        {{"decode", kMatrix, forced}, 0, "Agreement: 1 agree, 1 disagree\n"},
        {{"decode", kMatrix, forced, "--fail-on-disagreement"},
         0,
         "Agreement: 1 agree, 1 disagree (0 where nothing forces it)\n"},
        {{"decode", kMatrix, forced, "--fail-on-disagreement", "--code", "bch-32-21"},
         0,
         "Agreement: 1 agree, 1 disagree (0 where nothing forces it)\n"},
        {{"decode", kMatrix, forced, "--fail-on-disagreement", "--strict-agreement"},
         1,
         "Agreement: 1 agree, 1 disagree\n"},
        {{"decode", duplicate, unforced}, 0, "Agreement: 0 agree, 2 disagree\n"},
        {{"decode", duplicate, unforced, "--fail-on-disagreement"},
         1,
         "Agreement: 0 agree, 2 disagree (1 where nothing forces it)\n"},
        // A field that reads every position forces nothing.
        {{"decode", kMatrix, forced, "--fail-on-disagreement", "--code", "poly:0x769,31,+parity"},
         0,
         "Agreement: 2 agree, 0 disagree\n"},
        {{"decode", kMatrix, bad, "--fail-on-disagreement"}, 1, "Agreement: 1 agree, 0 disagree\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const Invocation run = Run(c.arguments, c.status);
        EXPECT_EQ(run.err.substr(run.err.rfind("Agreement:")), c.agreement);
    }
    // --strict-agreement without --fail-on-disagreement is a usage error, hence status 2.
    Run({"decode", kMatrix, forced, "--strict-agreement"}, 2);
}

TEST_F(StreamCommandsTest, JsonLinesAndCsvStateTheCodeAndTheBitOrder) {
    // The first block is one bit away from a code block. The second is three bits away from the
    // all-zero block, so it is flagged.
    const std::string blocks = Write("blocks.txt", "7A89C196\n00000007\n");
    const Invocation json = Run({"decode", kMatrix, blocks, "--json"});
    std::istringstream lines(json.out);
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);)
        objects.push_back(nlohmann::json::parse(line));
    // One header object, then one object for each block.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]["tool"], "bchtool");
    EXPECT_EQ(objects[0]["schema"], 2);
    EXPECT_EQ(objects[0]["code"]["name"], "bch-32-21");
    EXPECT_EQ(objects[0]["order"], "msb-first");
    // Comparing parsed objects ignores key order and spacing but still fails on an extra or
    // missing key.
    EXPECT_EQ(objects[1], nlohmann::json::parse(R"({"line":1,"received":"7A89C196",
        "reference":{"block":"7A89C197","errors":1,"flagged":false},
        "underTest":{"block":"7A89C197","errors":1,"flagged":false},"agree":true})"));
    EXPECT_EQ(objects[2]["reference"]["flagged"], true);
    // A flagged block has no error count, so the field is null instead of a number.
    EXPECT_EQ(objects[2]["reference"]["errors"], nullptr);

    const Invocation csv = Run({"decode", kMatrix, blocks, "--csv", "--order", "lsb-first"});
    std::istringstream rows(csv.out);
    std::string comment, header, row;
    std::getline(rows, comment);
    std::getline(rows, header);
    EXPECT_EQ(comment, "# bchtool decode: the (32,21) BCH code, bit order lsb-first");
    EXPECT_EQ(header,
              "line,received,reference,reference_errors,reference_flagged,under_test,"
              "under_test_errors,under_test_flagged,agree");
    int count = 0;
    while (std::getline(rows, row)) ++count;
    // The same two blocks under the other bit order still give one row each; only the form is
    // checked here, not the decoded values.
    EXPECT_EQ(count, 2);
}

TEST_F(StreamCommandsTest, TheBatchPathDecodesAsTheTablesOfTheCodeOption) {
    // Received blocks of every weight 0..4 on matrices where the decoders agree and disagree;
    // --strict reads all 10,000 at once, more than one batch of lines.
    std::mt19937 random(4);
    std::vector<std::uint32_t> data(2000);
    for (auto& d : data) d = random() & 0x1FFFFF;
    const std::string dataFile = Write("data.txt", HexLines(data));
    std::string received;
    for (int errors = 0; errors <= 4; ++errors) {
        // Each encode output starts with its own "# bchtool" line. Joined together, these lie in
        // the middle of the input, where decode passes over them as comments.
        received += Run({"encode", dataFile, "--inject", std::to_string(errors)}).out;
    }
    const std::string blocks = Write("received.txt", received);
    for (const char* matrix : {"app/data/matrix.txt", "examples/duplicate-column.txt"}) {
        SCOPED_TRACE(matrix);
        // Without --code the bench's decoders run in batches; the second run sends the same file
        // through the tables. Both must give the same lines and the same summary, including for
        // four errors, which are beyond correction.
        const Invocation bench = Run({"decode", SourcePath(matrix), blocks});
        const Invocation tables =
            Run({"decode", SourcePath(matrix), blocks, "--code", "bch-32-21", "--strict"});
        EXPECT_EQ(BodyLines(bench.out), BodyLines(tables.out));
        EXPECT_EQ(bench.err, tables.err);
    }
}

TEST_F(StreamCommandsTest, AnotherCodeTakesItsOwnWidths) {
    // Hamming (7,4): data words of one digit, blocks of two, every single error corrected.
    const std::string data = Write("data.txt", "0\n1\n5\nA\nF\n");
    const std::string blocks = Path("blocks.txt");
    Run({"encode", data, "--code", "hamming-7-4", "--inject", "1", "-o", blocks});
    const Invocation decoded =
        Run({"decode", SourcePath("examples/hamming-7-4.txt"), blocks, "--code", "hamming-7-4"});
    const std::vector<std::uint32_t> sent = {0x0, 0x1, 0x5, 0xA, 0xF};
    const std::vector<std::string> lines = BodyLines(decoded.out);
    ASSERT_EQ(lines.size(), sent.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> f = Fields(lines[i]);
        EXPECT_EQ(f[0].size(), 2u);
        EXPECT_EQ(f[2], "1") << lines[i];
        // Four data bits lie above three check bits, so the shift by 3 leaves the data word. The
        // 7-bit block is printed with two digits even when its value is small.
        EXPECT_EQ(Hex(f[1]) >> 3, sent[i]) << lines[i];
    }

    // Hsiao (72,64): blocks across both lanes of a word, in text and in 9-byte records, whose
    // data words come back in the high 64 bits of a block in msb-first order.
    const std::string words = Write("words.txt", "0123456789ABCDEF\nFFFFFFFFFFFFFFFF\n1\n");
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        std::vector<std::string> binaryOption;
        if (binary) binaryOption = {"--binary"};
        std::string dataFile = words;
        if (binary) {
            // The data words as records: 8 data bytes above one byte of zero checks.
            std::string records;
            for (const std::uint64_t d : {0x0123456789ABCDEFull, ~0ull, 1ull}) {
                records += '\0';
                // Lowest byte first, after the zero check byte: 0123456789ABCDEF is stored as 00
                // EF CD AB 89 67 45 23 01.
                for (int b = 0; b < 8; ++b) records += static_cast<char>(d >> (8 * b) & 0xFF);
            }
            dataFile = Write("words.bin", records);
        }
        std::vector<std::string> encode = {"encode",   dataFile, "--code", "hsiao-72-64",
                                           "--inject", "1",      "-o",     Path("hsiao")};
        encode.insert(encode.end(), binaryOption.begin(), binaryOption.end());
        Run(encode);
        std::vector<std::string> decode = {"decode", SourcePath("examples/hsiao-72-64.txt"),
                                           Path("hsiao"), "--code", "hsiao-72-64"};
        decode.insert(decode.end(), binaryOption.begin(), binaryOption.end());
        const std::vector<std::string> hsiao = BodyLines(Run(decode).out);
        ASSERT_EQ(hsiao.size(), 3u);
        // A block prints as 18 digits, 16 of data and 2 of checks. The third word was written as
        // "1" and must come back padded to 16 digits.
        const char* const sentData[] = {"0123456789ABCDEF", "FFFFFFFFFFFFFFFF", "0000000000000001"};
        for (std::size_t i = 0; i < hsiao.size(); ++i) {
            const std::vector<std::string> f = Fields(hsiao[i]);
            EXPECT_EQ(f[2], "1") << hsiao[i];
            EXPECT_EQ(f[1].substr(0, 16), sentData[i]) << hsiao[i];
        }
    }

    EXPECT_EQ(Run({"encode", Write("wide.txt", "10\n"), "--code", "hamming-7-4"}, 1).err,
              "bchtool: File \"" + Path("wide.txt") +
                  "\": line 1 has 2 hexadecimal digits, more than the 1 of a data word; skipped\n");
}

TEST_F(StreamCommandsTest, BinaryRecordsAreLittleEndianWordsWithTheDataInTheHighBits) {
    const std::uint32_t idle = 0x7A89C197;
    // Stores the lowest byte first, so 7A89C197 becomes the bytes 97 C1 89 7A.
    const auto record = [](std::uint32_t value) {
        return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF),
                           static_cast<char>(value >> 16 & 0xFF), static_cast<char>(value >> 24)};
    };
    // Clears the 11 check bits, leaving 7A89C000, because encode rejects a record with bits
    // outside its data word. The output must equal the record alone, so the binary form has no
    // header comment.
    const Invocation encoded =
        Run({"encode", "--binary", Write("data.bin", record(idle & ~0x7FFu))});
    EXPECT_EQ(encoded.out, record(idle));
    // In lsb-first order the data is the low 21 bits of the record instead, here 03915E.
    const Invocation lsb = Run({"encode", "--binary", "--order", "lsb-first",
                                Write("lsb.bin", record(Reversed(idle, 32) & 0x1FFFFF))});
    EXPECT_EQ(lsb.out, record(Reversed(idle, 32)));

    // Eleven bytes: two whole records, the second with its lowest bit flipped, and three bytes
    // left over that are reported and make the status 1.
    const std::string blocks = Write("blocks.bin", record(idle) + record(idle ^ 1) + "xyz");
    const Invocation decoded = Run({"decode", kMatrix, blocks, "--binary"}, 1);
    EXPECT_EQ(BodyLines(decoded.out),
              (std::vector<std::string>{"7A89C197 7A89C197 0 7A89C197 0 agree",
                                        "7A89C196 7A89C197 1 7A89C197 1 agree"}));
    EXPECT_NE(decoded.err.find("\": ends with 3 bytes after its last whole record of 4 bytes; "
                               "skipped\n"),
              std::string::npos)
        << decoded.err;
    // The complete block still carries its check bits, 197 in the low 11, so it is not a valid
    // data record.
    const Invocation checks = Run({"encode", "--binary", Write("checks.bin", record(idle))}, 1);
    EXPECT_NE(checks.err.find("record 1 has bits set outside the 21 bits of its data word"),
              std::string::npos)
        << checks.err;
}

TEST_F(StreamCommandsTest, StandardInputIsTheDefaultAndOneFileAtATime) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text = "0F5138\n";
    // The few bytes fit in the pipe's buffer, so the write finishes with no reader yet. The write
    // end is then closed before the run, since otherwise the tool would wait for more input
    // instead of seeing the end.
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    RunOptions options;
    options.standardInput = fds[0];
    // Calls the runner directly because `Run` has no way to pass a descriptor for standard input.
    const Invocation piped = RunBchtoolWith({"encode"}, options);
    ::close(fds[0]);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(BodyLines(piped.out), std::vector<std::string>{"7A89C197"});

    // With no blocks file named, the blocks default to standard input, which "-" has already
    // claimed for the matrix.
    EXPECT_NE(Run({"decode", "-"}, 2).err.find("MATRIX and the blocks are both standard input"),
              std::string::npos);
    EXPECT_NE(Run({"encode", "--inject", "33", Write("d.txt", "0\n")}, 2)
                  .err.find("--inject 33 is more errors than a block has positions (32)"),
              std::string::npos);
    EXPECT_NE(Run({"encode", "--seed", "4"}, 2).err.find("--seed requires --inject"),
              std::string::npos);
}

}  // namespace
}  // namespace bchtool
