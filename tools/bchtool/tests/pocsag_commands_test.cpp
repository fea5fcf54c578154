// encode --pocsag and decode --pocsag end to end: the messages back through the errors the code
// corrects, streams at any bit offset and inverted, both stream forms, the refusals and exit
// statuses, and an outside POCSAG receiver (multimon-ng) reading the transmissions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bchtool_run.h"
#include "temp_dir.h"

namespace bchtool {
namespace {

// Relative to the source tree that the build passes in, so the tests find the matrix from whatever
// directory they are started in.
const std::string kMatrix = std::string(BCH_SOURCE_DIR) + "/app/data/matrix.txt";
// Two equal columns give two bit positions the same syndrome, so the decoder under test cannot
// tell a single error in one from a single error in the other. The tests use this matrix where a
// disagreement has to show.
const std::string kDuplicateColumn = std::string(BCH_SOURCE_DIR) + "/examples/duplicate-column.txt";

// One page as it goes into the pages file and as it must come back. A page of kind "tone" has an
// empty text.
struct SentPage {
    std::uint32_t address;
    int function;
    // Doubles as the key under which a decoded JSON message holds its text, so a new kind must be
    // spelled as the decoder's output spells it.
    std::string kind;
    std::string text;
};

// Pages in frames that pass and repeat, messages across frames and batches, every kind.
const std::vector<SentPage> kPages = {
    {1234567, 0, "numeric", "0123456789"},
    {805, 3, "alpha", "Hello, world! A message of several words, \"quoted\"."},
    {42, 1, "tone", ""},
    {2097151, 2, "numeric", "999 555-1234 U[]*"},
    {8, 3, "alpha", "x"},
    {0, 0, "numeric", "7"},
};

// Builds the input file of encode --pocsag, one "address function kind text" line a page, such as
// "805 3 alpha Hello, ...". The text runs to the end of the line, with its spaces and quotes
// unescaped.
std::string PagesText() {
    // The comment and the blank line must be passed over by the encoder: ExpectPages wants exactly
    // as many messages as there are pages.
    std::string text = "# pages\n\n";
    for (const SentPage& p : kPages) {
        text += std::to_string(p.address) + " " + std::to_string(p.function) + " " + p.kind +
                (p.kind == "tone" ? "" : " " + p.text) + "\n";
    }
    return text;
}

// Reads output that holds one JSON object a line. A line that is not JSON, an empty one included,
// makes parse throw, which fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The bits of a 0/1 text, blanks left out.
std::string BitsOf(const std::string& text) {
    std::string bits;
    for (const char c : text) {
        if (c == '0' || c == '1') bits += c;
    }
    return bits;
}

// Packs a 0/1 string into bytes, the first bit sent in the top bit of the first byte. A last group
// of fewer than 8 bits is filled up with zeros below: "101" becomes the byte A0.
std::string Packed(const std::string& bits) {
    std::string bytes;
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        unsigned byte = 0;
        for (std::size_t j = 0; j < 8; ++j)
            byte = byte << 1 | (i + j < bits.size() && bits[i + j] == '1' ? 1u : 0u);
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

// Runs the tool on files in the test's own directory and compares the messages it decodes with
// kPages.
class PocsagCommandsTest : public TempDirTest {
protected:
    // Runs one command line and checks its exit status, 0 unless the caller names another. The
    // check is an EXPECT because a fatal assertion cannot stand in a function that returns a
    // value, so after a wrong status the test goes on with whatever was written.
    Invocation Run(const std::vector<std::string>& line, int status = 0) const {
        const Invocation run = RunBchtoolWith(line);
        EXPECT_EQ(run.status, status) << run.err;
        return run;
    }

    // The messages of the decoders match the pages sent, each in its kind's text.
    static void ExpectPages(const std::string& jsonLines,
                            const std::vector<std::string>& decoders = {"reference", "underTest"}) {
        const std::vector<nlohmann::json> lines = JsonLines(jsonLines);
        // A fatal assertion leaves only this function, not the test that called it. It guards the
        // lines[0] below.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0]["stream"], "pocsag");
        for (const std::string& decoder : decoders) {
            std::vector<nlohmann::json> messages;
            for (const nlohmann::json& line : lines) {
                // The contains check has to come first: operator[] on a const JSON object must not
                // be given a key that is absent.
                if (line.contains("message") && line["message"]["decoder"] == decoder)
                    messages.push_back(line["message"]);
            }
            // The pages are compared by index, so the count must match before the loop. The
            // messages are expected in the order the pages were sent.
            ASSERT_EQ(messages.size(), kPages.size()) << decoder;
            for (std::size_t i = 0; i < kPages.size(); ++i) {
                const SentPage& page = kPages[i];
                const nlohmann::json& m = messages[i];
                SCOPED_TRACE(decoder + " message " + std::to_string(i));
                EXPECT_EQ(m["address"], page.address);
                EXPECT_EQ(m["function"], page.function);
                EXPECT_EQ(m["flaggedWords"], 0);
                // A tone page is an address without message words, so there is no text to compare.
                if (page.kind == "tone") {
                    EXPECT_EQ(m["words"], 0);
                } else {
                    // A message carries both a numeric and an alphanumeric reading, whatever was
                    // sent. Only the reading of the page's own kind has to match.
                    EXPECT_EQ(m[page.kind], page.text);
                }
            }
        }
    }
};

// Six rounds, two stream forms by 0, 1 and 2 errors a codeword. Each checks the messages, then the
// record of each codeword, then that the summary on standard error agrees with the counts taken
// from the records.
TEST_F(PocsagCommandsTest, MessagesComeBackThroughTheErrorsTheCodeCorrects) {
    const std::string pages = Write("pages.txt", PagesText());
    for (const std::string form : {"text", "binary"}) {
        for (const int errors : {0, 1, 2}) {
            SCOPED_TRACE(form + ", " + std::to_string(errors) + " errors a codeword");
            // The same path serves all rounds; each encode replaces the stream of the round
            // before.
            const std::string stream = Path("stream");
            std::vector<std::string> encode = {
                "encode", "--pocsag", pages, "-o", stream, "--inject", std::to_string(errors),
                "--seed", "5"};
            if (form == "binary") encode.push_back("--binary");
            Run(encode);
            std::vector<std::string> decode = {"decode", kMatrix, "--pocsag", stream, "--json"};
            if (form == "binary") decode.push_back("--binary");
            const Invocation decoded = Run(decode);
            // The bench's ROM cannot name position 32, the flag bit sent first: an error there
            // is the decoder under test's to get wrong, the reference's to correct.
            ExpectPages(decoded.out, errors == 0
                                         ? std::vector<std::string>{"reference", "underTest"}
                                         : std::vector<std::string>{"reference"});
            std::uint64_t codewords = 0, disagreements = 0;
            for (const nlohmann::json& line : JsonLines(decoded.out)) {
                // The heading and the message lines have no "received" field; only codeword
                // records are counted.
                if (!line.contains("received")) continue;
                ++codewords;
                EXPECT_EQ(line["reference"]["errors"], errors) << line;
                // The preamble is 576 = 18 * 32 bits and nothing precedes it here, so codewords
                // start at multiples of 32.
                EXPECT_EQ(line["offset"].get<std::uint64_t>() % 32, 0u);
                if (line["agree"] == true) continue;
                ++disagreements;
                // Codewords are written as hexadecimal digits, the bit sent first being the
                // highest, bit 31.
                const std::uint32_t received =
                    std::stoul(line["received"].get<std::string>(), nullptr, 16);
                const std::uint32_t sent =
                    std::stoul(line["reference"]["codeword"].get<std::string>(), nullptr, 16);
                // The XOR is the error pattern. Without injected errors it is zero, so in those
                // rounds a single disagreement fails here.
                EXPECT_NE(received ^ sent, 0u) << line;
                // Errors in bits 31 and 3 give 80000008, and shifted down by 31 that leaves 1. A
                // disagreement whose pattern lacks bit 31 has no excuse and fails.
                EXPECT_EQ((received ^ sent) >> 31, 1u) << line;
            }
            // Both sides are truth values: the phrase must be missing when no errors were injected
            // and present when every codeword has some. The colon before the 0 keeps a count such
            // as 10 from matching.
            EXPECT_EQ(decoded.err.find("Reference: 0 with no error found") == std::string::npos,
                      errors == 0)
                << decoded.err;
            // The comma and blank in front pin the whole number; without them "96 codewords" would
            // also be found in "196 codewords".
            EXPECT_NE(decoded.err.find(", " + std::to_string(codewords) + " codewords\n"),
                      std::string::npos)
                << decoded.err;
            EXPECT_NE(decoded.err.find("Agreement: " + std::to_string(codewords - disagreements) +
                                       " agree, " + std::to_string(disagreements) + " disagree"),
                      std::string::npos)
                << decoded.err;
        }
    }
}

// Puts 1, 3 or 13 stray bits before the transmission, upright and inverted, and reads it both as
// text and as packed bytes. No errors are injected, so both decoders must return all the pages.
TEST_F(PocsagCommandsTest, StreamsAtAnyBitOffsetAndInvertedAreRead) {
    const std::string pages = Write("pages.txt", PagesText());
    const std::string bits = BitsOf(Run({"encode", "--pocsag", pages}).out);
    // The fixed seed gives the same stray bits on each run, so a failure can be repeated.
    std::mt19937 random(3);
    for (const int skew : {1, 3, 13}) {
        for (const bool inverted : {false, true}) {
            SCOPED_TRACE("skew " + std::to_string(skew) + (inverted ? ", inverted" : ""));
            std::string sent;
            for (int i = 0; i < skew; ++i) sent += (random() & 1u) != 0 ? '1' : '0';
            sent += bits;
            if (inverted) {
                // The stray bits are inverted too, as they would be on a receiver with the wrong
                // polarity.
                for (char& c : sent) c = c == '1' ? '0' : '1';
            }
            // As text with blanks of every kind, and packed (the skew crossing the bytes).
            std::string text;
            // Blanks go in front of some bits, the first rule that fits winning: a space at 0 and
            // 7, a tab at 5, a line break at 11, and at 55, a multiple of both 11 and 5, a line
            // break.
            for (std::size_t i = 0; i < sent.size(); ++i)
                text += std::string(i % 7 == 0    ? " "
                                    : i % 11 == 0 ? "\r\n"
                                    : i % 5 == 0  ? "\t"
                                                  : "") +
                        sent[i];
            const Invocation fromText =
                Run({"decode", kMatrix, "--pocsag", "--json", "--messages", Write("s.txt", text)});
            ExpectPages(fromText.out);
            const Invocation fromBytes = Run({"decode", kMatrix, "--pocsag", "--json", "--binary",
                                              Write("s.bin", Packed(sent))});
            ExpectPages(fromBytes.out);
            for (const nlohmann::json& line : JsonLines(fromBytes.out)) {
                if (line.contains("offset")) {
                    // Offsets count from the first bit of the file, stray bits included. With a
                    // skew of 13 the first codeword after the sync word starts at 13 + 576 + 32 =
                    // 621, and 621 % 32 = 13. This holds only for skews below 32.
                    EXPECT_EQ(line["offset"].get<std::uint64_t>() % 32,
                              static_cast<unsigned>(skew));
                }
            }
            // Inversion must be reported when it happened and must not be claimed otherwise.
            EXPECT_EQ(fromBytes.err.find("read inverted") != std::string::npos, inverted)
                << fromBytes.err;
        }
    }
}

TEST_F(PocsagCommandsTest, SyncWordsWithErrorsLostSyncAndFlaggedMessageWords) {
    const std::string pages = Write("pages.txt", PagesText());
    std::string bits = BitsOf(Run({"encode", "--pocsag", pages}).out);
    // A batch is a 32-bit sync word and 16 codewords, two to each of 8 frames, 544 bits in all.
    // The first sync word follows the 576 bits of preamble.
    const std::size_t batch = 17 * 32, first = 576;
    // The flips below reach into the third batch and the decoder needs later ones to find its sync
    // again. With shorter pages the indexes could run past the end.
    ASSERT_GE(bits.size(), first + 4 * batch);
    // Holds the string by reference, so it also works on the fresh stream assigned to bits further
    // down.
    const auto flip = [&](std::size_t at) { bits[at] = bits[at] == '1' ? '0' : '1'; };
    flip(first + 1);  // the first sync word: 2 errors, accepted
    flip(first + 30);
    // One error more than the two accepted above, in the third batch's sync word.
    for (int i = 0; i < 3; ++i) flip(first + 2 * batch + static_cast<std::size_t>(i));  // lost
    const Invocation decoded = Run({"decode", kMatrix, "--pocsag", Write("s.txt", bits)});
    // The batch after the lost sync word is passed over; the next sync word is found again.
    EXPECT_NE(decoded.err.find("6 batches, 96 codewords\nSync: 1 accepted with errors, 1 lost, "
                               "1 resynchronised"),
              std::string::npos)
        << decoded.err;
    // Three errors in the first message word (batch 0, frame 7, slot 1): flagged by both, the
    // message read with it as received.
    bits = BitsOf(Run({"encode", "--pocsag", pages}).out);
    // The terms skip the preamble, the sync word, 15 codewords and then one more bit. That last
    // bit is the flag that marks a message word; flipping it would turn the word into an address
    // and end the message.
    for (int i = 0; i < 3; ++i) flip(first + 32 + 15 * 32 + 1 + static_cast<std::size_t>(i));
    const Invocation flagged =
        Run({"decode", kMatrix, "--pocsag", "--messages", Write("f.txt", bits)});
    EXPECT_NE(flagged.out.find("message reference batch 0 frame 7 address 1234567 function 0 "
                               "words 2 flagged 1"),
              std::string::npos)
        << flagged.out;
    // The flagged word does not cost its message: six pages were sent and six messages are
    // counted.
    EXPECT_NE(flagged.err.find("1 flagged; 6 messages"), std::string::npos) << flagged.err;
}

// Pins the exact text records of a small transmission and the shape of its CSV.
TEST_F(PocsagCommandsTest, TheRecordsOfEachForm) {
    const std::string stream = Write("pages.txt", "805 3 alpha Hi\n");
    const std::string bits = Path("bits.txt");
    Run({"encode", "--pocsag", stream, "-o", bits});
    const Invocation text = Run({"decode", kMatrix, "--pocsag", bits});
    // Address 805 belongs to frame 805 % 8 = 5, so its codeword is the eleventh of the batch, at
    // 576 + 32 + 10 * 32 = 928. The word holds 805 / 8 = 100 shifted up by 13 (C8000), function 3
    // shifted up by 11 (1800) and the check bits 22D, together 000C9A2D.
    EXPECT_NE(text.out.find("\n928 0 5 0 000C9A2D 000C9A2D 0 000C9A2D 0 agree address:805:3 "
                            "address:805:3\n"),
              std::string::npos)
        << text.out;
    // "Hi" is 14 bits of 7-bit characters and fits the 20 bits of one message word. Function 3
    // does not suppress the numeric reading.
    EXPECT_NE(text.out.find("\nmessage under-test batch 0 frame 5 address 805 function 3 words 1 "
                            "flagged 0 numeric "),
              std::string::npos)
        << text.out;
    const Invocation csv = Run({"decode", kMatrix, "--pocsag", bits, "--csv"});
    std::istringstream rows(csv.out);
    std::string row;
    // The first line is dropped; the second sets the number of columns that the rest must have.
    std::getline(rows, row);
    std::getline(rows, row);
    const std::size_t columns = std::count(row.begin(), row.end(), ',');
    int messages = 0;
    while (std::getline(rows, row)) {
        // Counts bare commas, so it suits only rows whose fields contain none. A page text with a
        // comma would break the check.
        EXPECT_EQ(static_cast<std::size_t>(std::count(row.begin(), row.end(), ',')), columns)
            << row;
        messages += row.rfind("message,", 0) == 0 ? 1 : 0;
    }
    // One page, one message row from each of the two decoders.
    EXPECT_EQ(messages, 2);
}

TEST_F(PocsagCommandsTest, TextLinesAndJsonObjectsTellTheSameOffsetsAndBatches) {
    // A skew and a lost sync word, so that the offsets cross powers of ten and jump.
    std::string bits =
        "1101" + BitsOf(Run({"encode", "--pocsag", Write("p.txt", PagesText())}).out);
    // Spoils three bits of the second batch's sync word, behind the 4 bits of skew, the preamble
    // and one whole batch.
    for (std::size_t i = 4 + 576 + 17 * 32; i < 4 + 576 + 17 * 32 + 3; ++i)
        bits[i] = bits[i] == '1' ? '0' : '1';
    const std::string stream = Write("s.txt", bits);
    std::vector<std::string> fromText;
    std::istringstream text(Run({"decode", kMatrix, "--pocsag", stream}).out);
    for (std::string line; std::getline(text, line);) {
        // Codeword records are the lines that begin with a digit, the offset. Cutting at the
        // second blank leaves "offset batch", the form built from the JSON below.
        if (!line.empty() && line[0] >= '0' && line[0] <= '9')
            fromText.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
    }
    std::vector<std::string> fromJson;
    for (const nlohmann::json& line :
         JsonLines(Run({"decode", kMatrix, "--pocsag", "--json", stream}).out)) {
        if (line.contains("offset")) {
            fromJson.push_back(std::to_string(line["offset"].get<std::uint64_t>()) + " " +
                               std::to_string(line["batch"].get<std::uint64_t>()));
        }
    }
    EXPECT_EQ(fromText, fromJson);
    // Two empty lists would also be equal. More than 64 records means more than four batches of
    // 16, so records from beyond the lost batch are compared too.
    EXPECT_GT(fromText.size(), 64u);
}

TEST_F(PocsagCommandsTest, BinaryRecordsInEitherByteOrder) {
    // A batch as packed bytes in the order sent: 32-bit big-endian records of its 17 codewords.
    const std::string stream =
        Run({"encode", "--pocsag", "--binary", Write("p.txt", "805 3 alpha Hi\n")}).out;
    // The last 68 bytes are 17 words of 4 bytes, sync word included, which leaves the preamble
    // out.
    const std::string batch = Write("batch.bin", stream.substr(stream.size() - 68));
    const Invocation big = Run({"decode", kMatrix, "--binary", "--endian", "big", batch});
    EXPECT_NE(big.err.find("Reference: 17 with no error found"), std::string::npos) << big.err;
    // The sync word is itself a codeword of this code, which is why all 17 records are free of
    // errors.
    EXPECT_NE(big.out.find("\n7CD215D8 7CD215D8 0"), std::string::npos) << big.out;
    const Invocation little = Run({"decode", kMatrix, "--binary", batch});
    // Without --endian the same bytes are not read as big-endian, so the words come out reversed
    // and are no longer all codewords.
    EXPECT_EQ(little.err.find("Reference: 17 with no error found"), std::string::npos);
    // encode writes what decode reads, in either order; a data word's bytes reversed.
    const std::string data = Write("data.bin", std::string("\x7A\x89\xC0\x00", 4));
    // Big-endian, the bytes are 7A89C000: 21 data bits above 11 zero bits. The encoder fills those
    // with the check bits 197, giving 7A89C197.
    EXPECT_EQ(Run({"encode", "--binary", "--endian", "big", data}).out, "\x7A\x89\xC1\x97");
    // Little-endian, the same bytes are 00C0897A, whose low 11 bits are 17A and not zero. Nothing
    // is written and the status is 1.
    EXPECT_EQ(Run({"encode", "--binary", "--endian", "little", data}, 1).out.size(), 0u);
    Run({"decode", kMatrix, "--endian", "big", batch}, 2);  // needs --binary
    Run({"decode", kMatrix, "--binary", "--endian", "middle", batch}, 2);
    // A POCSAG stream is read bit by bit in the order sent, so a byte order has no meaning there.
    Run({"decode", kMatrix, "--pocsag", "--binary", "--endian", "big", batch}, 2);
}

// decode --data: the data words back, a line each, from either decoder, for piping into encode.
TEST_F(PocsagCommandsTest, DecodeDataGivesTheDataWordsOfEitherDecoder) {
    std::mt19937 random(9);
    std::string data;
    for (int i = 0; i < 300; ++i) {
        char line[16];
        // Values of 21 bits, as six upper-case digits. The decoder's output is compared as a
        // string, so the padding and the line ends must match it exactly.
        std::snprintf(line, sizeof line, "%06X\n", static_cast<unsigned>(random() & 0x1FFFFF));
        data += line;
    }
    const std::string dataFile = Write("data.txt", data);
    for (const std::string order : {"msb-first", "lsb-first"}) {
        SCOPED_TRACE(order);
        const std::string blocks = Path("blocks.txt");
        // Two errors a block is as many as the reference corrects, so the data must come back in
        // full in either bit order.
        Run({"encode", dataFile, "--order", order, "--inject", "2", "-o", blocks});
        EXPECT_EQ(Run({"decode", kMatrix, blocks, "--order", order, "--data"}).out, data);
        // The decoder under test of a matrix with two equal columns gets some wrong.
        const std::string underTest =
            Run({"decode", kDuplicateColumn, blocks, "--order", order, "--data=under-test"}).out;
        EXPECT_NE(underTest, data);
        // A block decoded wrongly still gives its line, which keeps the output in step with the
        // input.
        EXPECT_EQ(std::count(underTest.begin(), underTest.end(), '\n'), 300);
    }
    // Another code's k bits; a flagged block is the line "flagged".
    const Invocation other =
        Run({"decode", std::string(BCH_SOURCE_DIR) + "/examples/hamming-7-4.txt", "--code",
             "hamming-7-4", Write("b.txt", "2C\n2D\n"), "--data"});
    // 2C is 0101100, and its top four bits are 5. 2D differs from it in the last bit alone, so the
    // two cannot both be codewords; both decode to 5.
    EXPECT_EQ(other.out, "5\n5\n");
    // 7A89C190 differs from the codeword 7A89C197 in three bits, one more than can be corrected.
    // Flagging a block leaves the status at 0.
    EXPECT_EQ(Run({"decode", kMatrix, Write("f.txt", "7A89C190\n"), "--data", "reference"}).out,
              "flagged\n");
    Run({"decode", kMatrix, dataFile, "--data", "--json"}, 2);
    Run({"decode", kMatrix, dataFile, "--data", "nobody"}, 2);
}

TEST_F(PocsagCommandsTest, RefusalsAndExitStatuses) {
    const std::string pages = Write("pages.txt", PagesText());
    const std::string bits = Path("bits.txt");
    Run({"encode", "--pocsag", pages, "-o", bits});
    // Only the bench's code, in the order sent; a stream of bits and blanks only.
    Run({"decode", kMatrix, "--pocsag", bits, "--code", "hamming-7-4"}, 2);
    // Naming the bench's own code is allowed, since it changes nothing.
    Run({"decode", kMatrix, "--pocsag", bits, "--code", "bch-32-21"}, 0);
    Run({"decode", kMatrix, "--pocsag", bits, "--order", "lsb-first"}, 2);
    Run({"decode", kMatrix, "--pocsag", bits, "--strict"}, 2);
    Run({"decode", kMatrix, bits, "--messages"}, 2);  // needs --pocsag
    const Invocation notBits =
        Run({"decode", kMatrix, "--pocsag", Write("x.txt", "0101\n01x1\n")}, 2);
    // Lines and columns are counted from 1.
    EXPECT_NE(notBits.err.find("line 2 column 3 is not a bit"), std::string::npos) << notBits.err;
    Run({"encode", "--pocsag", pages, "--code", "golay-24-12"}, 2);
    // A codeword has 32 bits, so 33 errors cannot be placed in it.
    Run({"encode", "--pocsag", pages, "--inject", "33"}, 2);
    Run({"encode", pages, "--ber", "0.1"}, 2);  // --ber needs --pocsag
    Run({"encode", "--pocsag", pages, "--ber", "0.1", "--inject", "1"}, 2);
    // No sync word: 1.
    const Invocation none = Run({"decode", kMatrix, "--pocsag", Write("n.txt", "10101010\n")}, 1);
    EXPECT_NE(none.err.find("no sync word found"), std::string::npos) << none.err;
    // A bad page line is reported and skipped (1), refused whole with --strict (2).
    const std::string bad = Write("bad.txt", "12 0 numeric 12\n13 4 tone\n14 0 numeric 1a\n");
    const Invocation skipped = Run({"encode", "--pocsag", bad}, 1);
    // Both bad lines must be reported in one run: the encoder goes on after the first.
    EXPECT_NE(skipped.err.find("line 2 has no function of 0 to 3"), std::string::npos)
        << skipped.err;
    EXPECT_NE(skipped.err.find("line 3 has a character a numeric message has not"),
              std::string::npos)
        << skipped.err;
    Run({"encode", "--pocsag", bad, "--strict"}, 2);
    // A decoder under test that disagrees on single errors: 0, or 1 with --fail-on-disagreement.
    const std::string injected = Path("one.txt");
    Run({"encode", "--pocsag", pages, "--inject", "1", "--seed", "2", "-o", injected});
    const Invocation faulty = Run({"decode", kDuplicateColumn, "--pocsag", injected}, 0);
    // The blank before the 0 keeps "10 disagree" from matching. Not finding the phrase means at
    // least one disagreement.
    EXPECT_EQ(faulty.err.find(" 0 disagree"), std::string::npos) << faulty.err;
    Run({"decode", kDuplicateColumn, "--pocsag", injected, "--fail-on-disagreement"}, 1);
    // The option alone does not change the status; there must be a disagreement.
    Run({"decode", kMatrix, "--pocsag", bits, "--fail-on-disagreement"}, 0);
}

TEST_F(PocsagCommandsTest, BitErrorsAtARateOverTheWholeStream) {
    const std::string pages = Write("pages.txt", PagesText());
    const std::string clean = BitsOf(Run({"encode", "--pocsag", pages}).out);
    // A rate of zero must leave the stream as it was.
    EXPECT_EQ(BitsOf(Run({"encode", "--pocsag", pages, "--ber", "0"}).out), clean);
    const std::string noisy = BitsOf(Run({"encode", "--pocsag", pages, "--ber", "0.25"}).out);
    // Without --seed the errors are those of seed 1, so a run can be repeated either way.
    EXPECT_EQ(noisy,
              BitsOf(Run({"encode", "--pocsag", pages, "--ber", "0.25", "--seed", "1"}).out));
    ASSERT_EQ(noisy.size(), clean.size());
    std::size_t flipped = 0, preambleFlipped = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        flipped += noisy[i] != clean[i] ? 1 : 0;
        // The first 576 bits are the preamble; errors at a rate must fall there as well as in the
        // codewords.
        preambleFlipped += i < 576 && noisy[i] != clean[i] ? 1 : 0;
    }
    // Over 2752 bits or more, the standard deviation of the share is below 0.009, so 0.03 leaves
    // more than three of them. With the seed fixed the figure does not change from run to run.
    EXPECT_NEAR(static_cast<double>(flipped) / static_cast<double>(clean.size()), 0.25, 0.03);
    EXPECT_GT(preambleFlipped, 0u);
}

// multimon-ng, an outside receiver, reads the transmission from its demodulator's NRZ baseband:
// signed 16-bit samples at 22050 Hz, a level for each bit at 1200 baud.
TEST_F(PocsagCommandsTest, AnOutsideReceiverReadsTheSameMessages) {
    // The receiver is optional: where the shell does not find it, the test is skipped and not
    // failed.
    if (std::system("command -v multimon-ng > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "multimon-ng is not installed (Debian's multimon-ng package)";
    const std::string pages = Write("pages.txt", PagesText());
    for (const int errors : {0, 2}) {
        SCOPED_TRACE(std::to_string(errors) + " errors a codeword");
        const std::string bits =
            BitsOf(Run({"encode", "--pocsag", pages, "--inject", std::to_string(errors)}).out);
        std::string samples;
        constexpr int kRate = 22050, kBaud = 1200;
        for (std::uint64_t k = 0;; ++k) {
            // A bit lasts 22050 / 1200 = 18.375 samples. Working from the sample number k keeps
            // the rounding from adding up: bit 0 gets samples 0 to 18, bit 1 samples 19 to 36, and
            // 8 bits take exactly 147 samples.
            const std::uint64_t bit = k * kBaud / kRate;
            if (bit >= bits.size()) break;
            const std::int16_t level = bits[bit] == '1' ? 12000 : -12000;
            // Low byte first: 12000 is 2EE0 and goes out as E0 2E, and -12000 is D120 and goes out
            // as 20 D1.
            samples += static_cast<char>(level & 0xFF);
            samples += static_cast<char>(level >> 8 & 0xFF);
        }
        const std::string raw = Write("stream.raw", samples);
        // multimon-ng's demodulator reads a high level as 0: its -i inverts that.
        const std::string command = "multimon-ng -q -t raw -a POCSAG1200 -i " + raw + " 2>&1";
        // The command sends standard error into the pipe too, so the receiver's complaints appear
        // in the failure messages.
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string heard;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) != 0;)
            heard.append(buffer, got);
        // The pipe is read to its end before it is closed, so the receiver can finish writing and
        // its exit status is its own.
        ASSERT_EQ(::pclose(pipe), 0) << heard;
        for (const SentPage& page : kPages) {
            char address[16];
            // The receiver pads addresses to seven places, so 805 is expected with four blanks
            // before it.
            std::snprintf(address, sizeof address, "%7u", page.address);
            std::string expected =
                "Address: " + std::string(address) + "  Function: " + std::to_string(page.function);
            // It takes function 0 for numeric and the others for alphanumeric messages.
            if (page.kind == "numeric" && page.function == 0) expected += "  Numeric: " + page.text;
            if (page.kind == "alpha") expected += "  Alpha:   " + page.text;
            // Looks for the text anywhere in the output, so neither the order of the pages nor
            // what follows a message is checked. The numeric page with function 2 is checked by
            // address and function alone.
            EXPECT_NE(heard.find(expected), std::string::npos) << expected << "\n" << heard;
        }
    }
}

}  // namespace
}  // namespace bchtool
