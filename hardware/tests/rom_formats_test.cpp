// The ROM's formats, each read back by a real consumer where Debian packages one (srecord for
// Intel HEX, Icarus Verilog for $readmemh files, GHDL for the VHDL package, gcc for the C
// header) and by the library's readers, written from the formats' descriptions, for COE and MIF.
// Every read-back is compared with the bytes of the assembler listing, the ROM's reference form.
#include "hardware/rom_formats.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>
#include <sstream>

#include "external_tool.h"
#include "hardware/rom_images.h"
#include "linearcode/code_presets.h"
#include "matrixdecoder/rom_listing.h"
#include "temp_dir.h"
#include "test_matrices.h"

namespace hardware {
namespace {

using hardwaretest::HaveTool;
using hardwaretest::RunInDirectory;
using matrixdecoder::DecoderRom;

// The ROM built from the reference matrix of the tests. BuildDecoderRom fills the object passed to
// it.
DecoderRom ReferenceRom() {
    DecoderRom rom;
    matrixdecoder::BuildDecoderRom(testmatrices::ReferenceMatrix(), rom);
    return rom;
}

// Random bytes over the whole range 0..255: entries above 31 show that nothing is masked, and
// no two neighbourhoods look alike, so a shifted or swapped table shows.
DecoderRom RandomRom() {
    // The constant seed gives the same bytes on every run, so a failure can be repeated. The cast
    // keeps the low 8 bits of each 32-bit number.
    std::mt19937 random(11);
    DecoderRom rom;
    for (auto& entry : rom.decRomA) entry = static_cast<std::uint8_t>(random());
    for (auto& entry : rom.decRomB) entry = static_cast<std::uint8_t>(random());
    return rom;
}

// The 4096 entries of the listing's "db" lines, DecROM_A first.
std::vector<unsigned> ListingEntries(const DecoderRom& rom) {
    std::istringstream listing(matrixdecoder::RomListingText(rom));
    std::vector<unsigned> entries;
    std::string line;
    while (std::getline(listing, line)) {
        // Lines without " db " carry no entries and are passed over; the +4 below steps past those
        // four characters to the first field.
        const std::size_t db = line.find(" db ");
        if (db == std::string::npos) continue;
        std::istringstream fields(line.substr(db + 4));
        std::string field;
        while (std::getline(fields, field, ',')) {
            // In base 16 stoul skips leading blanks and stops at the first character that is no
            // hexadecimal digit, so a field such as 01Fh would read as 31.
            entries.push_back(static_cast<unsigned>(std::stoul(field, nullptr, 16)));
        }
    }
    return entries;
}

// What one file of a layout must hold, in words of its width.
struct ExpectedMemory {
    // The part added to the file name: empty for a single file, "_a" or "_b" for one table of a
    // split pair.
    std::string suffix;
    // Bits in a word, 8 or 16. It sets the bytes per word in BytesOf and the register width in the
    // Verilog dump.
    int width;
    std::vector<unsigned> words;
};

// Works from the listing's text and not from the ROM's arrays, so the writers under test are held
// against the reference form. `split` has an effect only on the byte-wide layouts; the 16-bit
// layout is a single memory either way.
std::vector<ExpectedMemory> ExpectedMemories(const DecoderRom& rom, RomLayout layout, bool split) {
    const std::vector<unsigned> entries = ListingEntries(rom);
    // Relies on the listing holding 4096 entries with DecROM_A first: indices 0..2047 are A and
    // the rest B.
    const std::vector<unsigned> a(entries.begin(), entries.begin() + 2048);
    const std::vector<unsigned> b(entries.begin() + 2048, entries.end());
    if (layout == RomLayout::kWords2K) {
        std::vector<unsigned> words;
        // Both tables share the address, with A in the high byte: entries 3 and 5 make 3 * 256 + 5
        // = 773.
        for (std::size_t s = 0; s < 2048; ++s) words.push_back(a[s] * 256 + b[s]);
        return {{"", 16, words}};
    }
    if (split) return {{"_a", 8, a}, {"_b", 8, b}};
    // Two tables in one file and the single 4K table have the same contents, A followed directly
    // by B.
    return {{"", 8, entries}};
}

// The memory as a binary file holds it, with 16-bit words high byte first: 773 becomes the bytes 3
// and 5.
std::string BytesOf(const ExpectedMemory& memory) {
    std::string bytes;
    for (const unsigned word : memory.words) {
        if (memory.width == 16) bytes += static_cast<char>(word >> 8);
        bytes += static_cast<char>(word & 0xFF);
    }
    return bytes;
}

// Numbers of a tool's output, one a line, in the given base.
std::vector<unsigned> NumbersOf(const std::string& output, int base) {
    std::vector<unsigned> numbers;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Empty lines are skipped. A line that does not start with a number makes stoul throw,
        // which fails the test, so an unknown value printed as x cannot pass as a number.
        if (!line.empty())
            numbers.push_back(static_cast<unsigned>(std::stoul(line, nullptr, base)));
    }
    return numbers;
}

// A layout together with the choice of one file per table, as the file formats take them.
struct LayoutCase {
    RomLayout layout;
    bool split;
};
// The combinations a file format accepts. Splitting goes with the two-table layout alone;
// RefusesWhatAFormatCannotExpress covers the others.
const std::vector<LayoutCase> kFileLayouts = {{RomLayout::kTwoTables, false},
                                              {RomLayout::kTwoTables, true},
                                              {RomLayout::kOneTable4K, false},
                                              {RomLayout::kWords2K, false}};
// For VHDL and C, which keep both tables in one file and refuse to split, so a layout is the whole
// case.
const std::vector<RomLayout> kSourceLayouts = {RomLayout::kTwoTables, RomLayout::kOneTable4K,
                                               RomLayout::kWords2K};

// Names the case in SCOPED_TRACE, so a failure inside the nested loops tells which layout it came
// from.
std::string CaseName(const LayoutCase& c) {
    return std::string(NameOf(c.layout)) + (c.split ? " split" : "");
}

// Built once before the tests run and shared by them as constants. The first has the decoder's
// real contents, the second fills the whole byte range.
const std::vector<DecoderRom> kRoms = {ReferenceRom(), RandomRom()};

// The base supplies the scratch directory dir_ and the Write, Read and Path helpers, with which
// the tests pass files to the tools.
class RomFormats : public TempDirTest {};

// Needs no outside tool, so it runs everywhere. The other tests lean on the same expected bytes.
TEST_F(RomFormats, BinaryHoldsTheListingsBytesInEveryLayout) {
    for (const DecoderRom& rom : kRoms) {
        for (const LayoutCase& c : kFileLayouts) {
            SCOPED_TRACE(CaseName(c));
            const auto files = RomFiles(rom, {RomFormat::kBin, c.layout, c.split});
            const auto expected = ExpectedMemories(rom, c.layout, c.split);
            // An ASSERT and not an EXPECT, because the loop below uses one index for both lists
            // and would run past the end of the shorter.
            ASSERT_EQ(files.size(), expected.size());
            for (std::size_t i = 0; i < files.size(); ++i) {
                EXPECT_EQ(files[i].suffix, expected[i].suffix);
                EXPECT_EQ(files[i].contents, BytesOf(expected[i]));
            }
        }
    }
}

TEST_F(RomFormats, IntelHexReadBySrecordEqualsTheBinary) {
    if (!HaveTool("srec_cat") || !HaveTool("srec_cmp")) GTEST_SKIP() << "srecord not installed";
    for (const DecoderRom& rom : kRoms) {
        for (const LayoutCase& c : kFileLayouts) {
            SCOPED_TRACE(CaseName(c));
            const auto hex = RomFiles(rom, {RomFormat::kIhex, c.layout, c.split});
            const auto bin = RomFiles(rom, {RomFormat::kBin, c.layout, c.split});
            const auto expected = ExpectedMemories(rom, c.layout, c.split);
            ASSERT_EQ(hex.size(), expected.size());
            for (std::size_t i = 0; i < hex.size(); ++i) {
                // The same file names are written again for each case, so the commands stay
                // constant and each run reads the files of its own case.
                Write("rom.hex", hex[i].contents);
                Write("rom.bin", bin[i].contents);
                // srec_cmp sets the Intel HEX file against our own binary file. The conversion
                // after it is compared with the listing's bytes, so an error shared by both
                // writers would still show.
                const auto compare =
                    RunInDirectory(dir_, "srec_cmp rom.hex -intel rom.bin -binary");
                EXPECT_EQ(compare.status, 0) << compare.output;
                const auto back =
                    RunInDirectory(dir_, "srec_cat rom.hex -intel -o back.bin -binary");
                ASSERT_EQ(back.status, 0) << back.output;
                EXPECT_EQ(Read(Path("back.bin")), BytesOf(expected[i]));

                // 16 data bytes a record from address 0, then the end record.
                std::istringstream records(hex[i].contents);
                std::string record;
                std::size_t address = 0;
                // Stops at the end record or when the text runs out; the check after the loop
                // tells the two apart.
                while (std::getline(records, record) && record != ":00000001FF") {
                    // A data record starts with a colon, two digits of byte count and four of
                    // address. The count 10 is hexadecimal for 16, so consecutive records must
                    // have the addresses 0000, 0010, 0020 and on.
                    EXPECT_EQ(record.substr(0, 3), ":10") << record;
                    EXPECT_EQ(std::stoul(record.substr(3, 4), nullptr, 16), address) << record;
                    address += 16;
                }
                EXPECT_EQ(record, ":00000001FF");
                // After the last record the running address equals the memory's size in bytes:
                // 2048 words of 16 bits give 2048 * 2 = 4096. A missing or surplus record changes
                // it.
                EXPECT_EQ(address, expected[i].words.size() * (expected[i].width / 8));
            }
        }
    }
}

TEST_F(RomFormats, ReadmemhFilesLoadIntoIcarusVerilogRoms) {
    if (!HaveTool("iverilog") || !HaveTool("vvp")) GTEST_SKIP() << "Icarus Verilog not installed";
    for (const DecoderRom& rom : kRoms) {
        for (const LayoutCase& c : kFileLayouts) {
            SCOPED_TRACE(CaseName(c));
            const auto files = RomFiles(rom, {RomFormat::kMem, c.layout, c.split});
            const auto expected = ExpectedMemories(rom, c.layout, c.split);
            ASSERT_EQ(files.size(), expected.size());
            for (std::size_t i = 0; i < files.size(); ++i) {
                Write("rom.mem", files[i].contents);
                const std::string depth = std::to_string(expected[i].words.size());
                // A small module that loads the file into a memory of exactly the expected width
                // and depth and prints each word in hexadecimal. The exact depth is what lets
                // $readmemh notice a file of another length.
                Write("dump.v",
                      "module dump;\n"
                      "reg [" +
                          std::to_string(expected[i].width - 1) + ":0] rom [0:" + depth +
                          "-1];\n"
                          "integer i;\n"
                          "initial begin\n"
                          "  $readmemh(\"rom.mem\", rom);\n"
                          "  for (i = 0; i < " +
                          depth +
                          "; i = i + 1) $display(\"%h\", rom[i]);\n"
                          "end\nendmodule\n");
                const auto run =
                    RunInDirectory(dir_, "iverilog -g2001 -o dump dump.v && vvp -n dump");
                ASSERT_EQ(run.status, 0) << run.output;
                // A file of the wrong length makes $readmemh warn; x digits would not parse.
                ASSERT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
                // Comparing the whole lists checks the number of words, their order and their
                // values at once.
                EXPECT_EQ(NumbersOf(run.output, 16), expected[i].words);
            }
        }
    }
}

TEST_F(RomFormats, VhdlPackageAnalysedAndReadByGhdl) {
    if (!HaveTool("ghdl")) GTEST_SKIP() << "GHDL not installed";
    for (const DecoderRom& rom : kRoms) {
        for (const RomLayout layout : kSourceLayouts) {
            SCOPED_TRACE(NameOf(layout));
            const auto files = RomFiles(rom, {RomFormat::kVhdl, layout, false});
            ASSERT_EQ(files.size(), 1u);
            Write("decoder_rom_pkg.vhd", files[0].contents);
            // Each constant's range, then its entries.
            const std::vector<std::string> constants =
                layout == RomLayout::kTwoTables ? std::vector<std::string>{"DecROM_A", "DecROM_B"}
                                                : std::vector<std::string>{"DecROM"};
            // VHDL statements that print, for each constant, a line with its lowest and highest
            // index and then its entries in decimal. The index line catches a table declared with
            // the wrong bounds even when its entries are right.
            std::string prints;
            for (const std::string& name : constants) {
                prints += "    write(l, integer'image(" + name + "'low) & \" \" & integer'image(" +
                          name +
                          "'high)); writeline(output, l);\n"
                          "    for i in " +
                          name +
                          "'range loop\n"
                          "      write(l, integer'image(to_integer(unsigned(" +
                          name +
                          "(i)))));\n"
                          "      writeline(output, l);\n"
                          "    end loop;\n";
            }
            // The entity has no ports and one process, which prints everything and then waits for
            // ever. With nothing left to happen the simulation ends by itself.
            Write("tb.vhd",
                  "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\n"
                  "use std.textio.all;\nuse work.decoder_rom_pkg.all;\n"
                  "entity tb is\nend entity;\narchitecture dump of tb is\nbegin\n"
                  "  process\n    variable l : line;\n  begin\n" +
                      prints + "    wait;\n  end process;\nend architecture;\n");
            // The package comes first in the analysis because the testbench uses it. The && chain
            // stops at the first failing step, so its status and messages are those the assertion
            // shows.
            const auto run = RunInDirectory(
                dir_, "ghdl -a decoder_rom_pkg.vhd tb.vhd && ghdl -e tb && ghdl -r tb");
            ASSERT_EQ(run.status, 0) << run.output;

            std::string expectedOutput;
            // Asking for the split form gives one memory per constant for the two-table layout, in
            // the order the constants are printed, and the single 16-bit memory for the word
            // layout.
            for (const ExpectedMemory& memory : ExpectedMemories(rom, layout, true)) {
                expectedOutput += "0 " + std::to_string(memory.words.size() - 1) + "\n";
                for (const unsigned word : memory.words)
                    expectedOutput += std::to_string(word) + "\n";
            }
            // For the 4K layout the split form above yields two halves, but the package has one
            // constant with indices 0 to 4095, so the text is built anew from the complete list.
            if (layout == RomLayout::kOneTable4K) {
                expectedOutput = "0 4095\n";
                for (const unsigned e : ListingEntries(rom))
                    expectedOutput += std::to_string(e) + "\n";
            }
            // The command's standard error is part of the output, so a message from GHDL also
            // makes this comparison fail, not just a wrong entry.
            EXPECT_EQ(run.output, expectedOutput);
        }
    }
}

TEST_F(RomFormats, CHeaderCompilesInTwoUnitsAndHoldsTheEntries) {
    if (!HaveTool("gcc")) GTEST_SKIP() << "gcc not installed";
    for (const DecoderRom& rom : kRoms) {
        for (const RomLayout layout : kSourceLayouts) {
            SCOPED_TRACE(NameOf(layout));
            const auto files = RomFiles(rom, {RomFormat::kC, layout, false});
            ASSERT_EQ(files.size(), 1u);
            Write("decoder_rom.h", files[0].contents);
            const std::vector<std::string> arrays =
                layout == RomLayout::kTwoTables ? std::vector<std::string>{"DecROM_A", "DecROM_B"}
                                                : std::vector<std::string>{"DecROM"};
            std::string prints;
            for (const std::string& name : arrays) {
                // Prints the length macro beside the element count taken from sizeof. The two must
                // agree, so a macro that does not fit its array shows up before the entries are
                // compared.
                prints += "    printf(\"%u %u\\n\", (unsigned)" + name +
                          "_LENGTH, (unsigned)(sizeof " + name + " / sizeof " + name +
                          "[0]));\n"
                          "    for (i = 0; i < " +
                          name + "_LENGTH; ++i) printf(\"%u\\n\", (unsigned)" + name + "[i]);\n";
            }
            // The call to other() makes the program depend on the second unit. That function
            // returns 1 plus an entry, which is not 0, so a correct program exits with 0.
            Write("main.c",
                  "#include <stdio.h>\n#include \"decoder_rom.h\"\nunsigned other(void);\n"
                  "int main(void) {\n    unsigned i;\n" +
                      prints + "    return other() == 0 ? 1 : 0;\n}\n");
            // A second unit including the header: its arrays must not be defined twice.
            Write("other.c",
                  "#include \"decoder_rom.h\"\nunsigned other(void) { return 1u + (unsigned)" +
                      arrays[0] + "[1]; }\n");
            // -Werror turns a warning into a failed build, so the header has to compile without
            // one as strict C99. Both units are linked together, which is where a doubly defined
            // array would be reported.
            const auto run = RunInDirectory(
                dir_,
                "gcc -std=c99 -Wall -Wextra -pedantic -Werror -o dump main.c other.c && ./dump");
            ASSERT_EQ(run.status, 0) << run.output;

            std::string expectedOutput;
            // As in the VHDL test, one memory per array. Each begins with its length twice, as in
            // "2048 2048", for the macro and for sizeof.
            for (const ExpectedMemory& memory : ExpectedMemories(rom, layout, true)) {
                const std::string n = std::to_string(memory.words.size());
                expectedOutput += n + " " + n + "\n";
                for (const unsigned word : memory.words)
                    expectedOutput += std::to_string(word) + "\n";
            }
            // One array of 4096 entries replaces the two halves that the split form has produced.
            if (layout == RomLayout::kOneTable4K) {
                expectedOutput = "4096 4096\n";
                for (const unsigned e : ListingEntries(rom))
                    expectedOutput += std::to_string(e) + "\n";
            }
            EXPECT_EQ(run.output, expectedOutput);
        }
    }
}

// A memory read from a COE or MIF file by the library's readers.
std::vector<unsigned> CoeWords(const std::string& text, std::size_t depth, int width) {
    // The reader gets the text itself and the shape to expect; this helper writes no file under
    // the name it passes.
    return ReadCoeMemory(text, "rom.coe", {depth, width, "M"}).words;
}
std::vector<unsigned> MifWords(const std::string& text, std::size_t depth, int width) {
    return ReadMifMemory(text, "rom.mif", {depth, width, "M"}).words;
}

// These readers belong to the library, so the test runs without any tool installed. Depth and
// width are given from the expected memory and not taken from the file's own text.
TEST_F(RomFormats, CoeAndMifFilesParseToTheListingsEntries) {
    for (const DecoderRom& rom : kRoms) {
        for (const LayoutCase& c : kFileLayouts) {
            SCOPED_TRACE(CaseName(c));
            const auto expected = ExpectedMemories(rom, c.layout, c.split);
            const auto coe = RomFiles(rom, {RomFormat::kCoe, c.layout, c.split});
            const auto mif = RomFiles(rom, {RomFormat::kMif, c.layout, c.split});
            // Both lists are checked before the loop, since it indexes them by the length of the
            // expected one.
            ASSERT_EQ(coe.size(), expected.size());
            ASSERT_EQ(mif.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(coe[i].suffix, expected[i].suffix);
                const std::size_t depth = expected[i].words.size();
                EXPECT_EQ(CoeWords(coe[i].contents, depth, expected[i].width), expected[i].words);
                EXPECT_EQ(MifWords(mif[i].contents, depth, expected[i].width), expected[i].words);
            }
        }
    }
}

TEST(RomFormatsText, AsmIsTheWindowsListing) {
    const DecoderRom rom = ReferenceRom();
    const auto files = RomFiles(rom, {RomFormat::kAsm, RomLayout::kTwoTables, false});
    ASSERT_EQ(files.size(), 1u);
    // Compared as text, not as entries: comments, spacing and line ends must also be those of the
    // listing.
    EXPECT_EQ(files[0].contents, matrixdecoder::RomListingText(rom));
}

TEST(RomFormatsText, RefusesWhatAFormatCannotExpress) {
    // Each case pairs a combination that must be refused with a part of the message. Only a part
    // is compared, so the wording around it may change without touching the test.
    const struct {
        RomFormatOptions options;
        std::string reason;
    } cases[] = {
        {{RomFormat::kAsm, RomLayout::kOneTable4K, false},
         "asm listing has the 2x2kx8 layout only"},
        {{RomFormat::kAsm, RomLayout::kWords2K, false}, "asm listing has the 2x2kx8 layout only"},
        {{RomFormat::kAsm, RomLayout::kTwoTables, true},
         "asm format holds both tables in one file"},
        {{RomFormat::kVhdl, RomLayout::kTwoTables, true}, "vhdl format holds both tables"},
        {{RomFormat::kC, RomLayout::kTwoTables, true}, "c format holds both tables"},
        {{RomFormat::kMem, RomLayout::kOneTable4K, true}, "2x2kx8 layout only: 4kx8 is one table"},
        {{RomFormat::kBin, RomLayout::kWords2K, true}, "2x2kx8 layout only: 2kx16 is one table"},
    };
    for (const auto& c : cases) {
        try {
            RomFiles(ReferenceRom(), c.options);
            // Reached only when no exception came. Without it an accepted combination would pass
            // unnoticed.
            ADD_FAILURE() << "accepted: " << c.reason;
        } catch (const RomFormatError& e) {
            // An exception of another type is not caught here and fails the test through
            // GoogleTest. The full message is printed when the expected part is missing.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(RomFormatsText, NamesRoundTripAndUnknownNamesListTheKnownOnes) {
    // Each name goes to its enumerator and back, so two formats sharing a name or a swapped pair
    // would show. A new format needs its name here and in the message below.
    for (const char* name : {"bin", "ihex", "mem", "coe", "mif", "vhdl", "c", "asm"}) {
        EXPECT_EQ(NameOf(RomFormatNamed(name)), name);
    }
    for (const char* name : {"2x2kx8", "4kx8", "2kx16"})
        EXPECT_EQ(NameOf(RomLayoutNamed(name)), name);
    // "hex" is close to "ihex" but names no format: names are matched exactly. The full message is
    // compared, so the list of known names and its order are part of what callers may rely on.
    try {
        RomFormatNamed("hex");
        ADD_FAILURE();
    } catch (const RomFormatError& e) {
        EXPECT_STREQ(
            e.what(),
            "unknown format \"hex\"; the formats are bin, ihex, mem, coe, mif, vhdl, c, asm");
    }
    try {
        RomLayoutNamed("");
        ADD_FAILURE();
    } catch (const RomFormatError& e) {
        EXPECT_STREQ(e.what(), "unknown layout \"\"; the layouts are 2x2kx8, 4kx8, 2kx16");
    }
}

// The ROM of another code: t tables of 2^r entries, through the same writers. Three tables of
// 2^15 random bytes make one memory of 96 KiB, beyond the 64 KiB that Intel HEX addresses
// without extended address records; the source formats get a smaller one, which their tools
// read in moments.
linearcode::DecoderRom RandomGenericRom(int tables, int checks) {
    // The seed depends on the shape, 29 + 300 + 15 = 344 for three tables of 15 checks, so each
    // shape has its own bytes and the same ones on every run.
    std::mt19937 random(static_cast<unsigned>(29 + tables * 100 + checks));
    linearcode::DecoderRom rom;
    // A length of 100 fits in the 7 bits of a field. The entries still use all 8 bits of a byte,
    // so a writer that masked them to the field would be noticed.
    rom.length = 100;
    rom.fieldBits = 7;
    // One table has 2^checks entries: 32768 for 15 checks, and 98304 bytes for three of them.
    rom.tables.assign(static_cast<std::size_t>(tables),
                      std::vector<std::uint8_t>(std::size_t{1} << checks));
    for (auto& table : rom.tables) {
        for (auto& entry : table) entry = static_cast<std::uint8_t>(random());
    }
    return rom;
}

// Given to the writers as the title and looked for again in the comments of the MIF file and the C
// header.
constexpr char kOtherTitle[] = "the (100,85) code test";

// What each file of the default layout must hold: the tables one after the other, or one each.
std::vector<std::vector<unsigned>> GenericMemories(const linearcode::DecoderRom& rom, bool split) {
    std::vector<std::vector<unsigned>> memories;
    for (const auto& table : rom.tables) {
        // Starts a new memory for each table when split, otherwise only for the first, so three
        // tables give three memories or one with the tables in order.
        if (split || memories.empty()) memories.emplace_back();
        memories.back().insert(memories.back().end(), table.begin(), table.end());
    }
    return memories;
}

std::string BytesOf(const std::vector<unsigned>& words) {
    // Turns each word into one char, which is right for byte-wide memories only. The overload for
    // ExpectedMemory handles 16-bit words.
    return std::string(words.begin(), words.end());
}

TEST_F(RomFormats, AnyCodesTablesInEveryFileFormatReadBackByItsConsumers) {
    const linearcode::DecoderRom rom = RandomGenericRom(3, 15);
    // The tools are looked up without skipping the test, so the checks that need none still run
    // where a tool is missing.
    const bool haveSrecord = HaveTool("srec_cat");
    const bool haveIverilog = HaveTool("iverilog") && HaveTool("vvp");
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "one memory");
        const auto expected = GenericMemories(rom, split);
        // Writes the ROM in one format and checks the number of files. It must be an EXPECT here:
        // an ASSERT returns without a value, which does not compile in a lambda that returns the
        // files.
        const auto files = [&](RomFormat format) {
            auto result = RomFiles(rom, {format, RomLayout::kTwoTables, split}, kOtherTitle);
            EXPECT_EQ(result.size(), expected.size());
            return result;
        };
        const auto bin = files(RomFormat::kBin);
        // As one memory the ROM has 98304 bytes, more than 65536, so an extended address record
        // must appear. Split, each file has 32768 bytes and must have none.
        const auto hex = files(RomFormat::kIhex);
        const auto mem = files(RomFormat::kMem);
        const auto coe = files(RomFormat::kCoe);
        const auto mif = files(RomFormat::kMif);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // The letter follows the table's index: "_a", "_b" and "_c" for the three tables, and
            // no suffix for one memory.
            EXPECT_EQ(bin[i].suffix, split ? std::string("_") + static_cast<char>('a' + i) : "");
            EXPECT_EQ(bin[i].contents, BytesOf(expected[i]));
            EXPECT_EQ(CoeWords(coe[i].contents, expected[i].size(), 8), expected[i]);
            EXPECT_EQ(MifWords(mif[i].contents, expected[i].size(), 8), expected[i]);
            EXPECT_NE(mif[i].contents.find("-- Decoder ROM of the (100,85) code test: "),
                      std::string::npos);
            // Beyond 64 KiB the upper address comes in an extended linear address record.
            EXPECT_EQ(hex[i].contents.find(":020000040001F9\n") != std::string::npos,
                      expected[i].size() > 65536);
            if (haveSrecord) {
                Write("rom.hex", hex[i].contents);
                const auto back =
                    RunInDirectory(dir_, "srec_cat rom.hex -intel -o back.bin -binary");
                ASSERT_EQ(back.status, 0) << back.output;
                // Reading back past 64 KiB shows that the records after the extended address land
                // at their full address and do not wrap round to 0.
                EXPECT_EQ(Read(Path("back.bin")), BytesOf(expected[i]));
            }
            if (haveIverilog) {
                Write("rom.mem", mem[i].contents);
                const std::string depth = std::to_string(expected[i].size());
                // The words are 8 bits wide in both forms here, so only the depth varies: 98304
                // for one memory, 32768 for a single table.
                Write("dump.v", "module dump;\nreg [7:0] rom [0:" + depth +
                                    "-1];\ninteger i;\ninitial begin\n"
                                    "  $readmemh(\"rom.mem\", rom);\n  for (i = 0; i < " +
                                    depth +
                                    "; i = i + 1) $display(\"%h\", rom[i]);\nend\nendmodule\n");
                const auto run =
                    RunInDirectory(dir_, "iverilog -g2001 -o dump dump.v && vvp -n dump");
                ASSERT_EQ(run.status, 0) << run.output;
                ASSERT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
                EXPECT_EQ(NumbersOf(run.output, 16), expected[i]);
            }
        }
    }
}

TEST_F(RomFormats, AnyCodesTablesInTheSourceFormatsCompile) {
    const linearcode::DecoderRom rom = RandomGenericRom(3, 6);
    // One expected text serves both tools: for each table its length, 2^6 = 64, and then its
    // entries in decimal. Both programs below must print in exactly this form.
    std::string expectedOutput;
    for (const auto& table : rom.tables) {
        expectedOutput += "64\n";
        for (const unsigned entry : table) expectedOutput += std::to_string(entry) + "\n";
    }
    // An if and not a skip, so that a missing gcc does not also drop the GHDL part.
    if (HaveTool("gcc")) {
        const auto c = RomFiles(rom, {RomFormat::kC, RomLayout::kTwoTables, false}, kOtherTitle);
        ASSERT_EQ(c.size(), 1u);
        EXPECT_NE(c[0].contents.find("/* Decoder ROM of the (100,85) code test, entries = "
                                     "positions 1..100 (0 for none).\n"),
                  std::string::npos);
        Write("decoder_rom.h", c[0].contents);
        std::string prints;
        // The third table continues the lettering of the first two. The names have to be those the
        // writer uses, or the program does not compile.
        for (const char* name : {"DecROM_A", "DecROM_B", "DecROM_C"}) {
            prints += std::string("    printf(\"%u\\n\", (unsigned)") + name +
                      "_LENGTH);\n    for (i = 0; i < " + name +
                      "_LENGTH; ++i) printf(\"%u\\n\", (unsigned)" + name + "[i]);\n";
        }
        Write("main.c",
              "#include <stdio.h>\n#include \"decoder_rom.h\"\nint main(void) {\n"
              "    unsigned i;\n" +
                  prints + "    return 0;\n}\n");
        const auto run = RunInDirectory(
            dir_, "gcc -std=c99 -Wall -Wextra -pedantic -Werror -o dump main.c && ./dump");
        // Status first: if the build failed, its messages are shown in place of a long difference
        // between outputs.
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, expectedOutput);
    }
    if (HaveTool("ghdl")) {
        const auto vhdl =
            RomFiles(rom, {RomFormat::kVhdl, RomLayout::kTwoTables, false}, kOtherTitle);
        ASSERT_EQ(vhdl.size(), 1u);
        Write("decoder_rom_pkg.vhd", vhdl[0].contents);
        std::string prints;
        // Prints 'length where the other VHDL test prints the bounds, to give the same text as the
        // C program.
        for (const char* name : {"DecROM_A", "DecROM_B", "DecROM_C"}) {
            prints += std::string("    write(l, integer'image(") + name +
                      "'length)); writeline(output, l);\n    for i in " + name +
                      "'range loop\n      write(l, integer'image(to_integer(unsigned(" + name +
                      "(i))))); writeline(output, l);\n    end loop;\n";
        }
        Write("tb.vhd",
              "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\n"
              "use std.textio.all;\nuse work.decoder_rom_pkg.all;\n"
              "entity tb is\nend entity;\narchitecture dump of tb is\nbegin\n"
              "  process\n    variable l : line;\n  begin\n" +
                  prints + "    wait;\n  end process;\nend architecture;\n");
        const auto run =
            RunInDirectory(dir_, "ghdl -a decoder_rom_pkg.vhd tb.vhd && ghdl -e tb && ghdl -r tb");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, expectedOutput);
    }
}

TEST(RomFormatsText, TitlesTheBenchsCodeByItsMatrixAndOthersByTheirNames) {
    // The preset and the matrix spelled out as a polynomial with parity get the same title, so the
    // title depends on the matrix and not on how the code was named.
    EXPECT_EQ(CodeTitle(linearcode::MakePreset("bch-32-21")), "the (32,21) BCH code");
    EXPECT_EQ(CodeTitle(linearcode::MakeCode("poly:0x769,31,+parity")), "the (32,21) BCH code");
    EXPECT_EQ(CodeTitle(linearcode::MakePreset("hsiao-39-32")), "the (39,32) code hsiao-39-32");
    // The same polynomial without the parity bit is another code, of length 31, and is titled by
    // the name it was made from.
    EXPECT_EQ(CodeTitle(linearcode::MakeCode("poly:0x769,31")), "the (31,21) code poly:0x769,31");
}

TEST(RomFormatsText, RefusesTheBenchsLayoutsAndListingForAnotherShape) {
    const struct {
        RomFormatOptions options;
        // The ROM's shape as CheckRomShape takes it: the number of tables, and r check bits for
        // 2^r entries each. So 7 means 128 entries, 11 means 2048 and 12 means 4096.
        int tables, checks;
        std::string reason;
    } cases[] = {
        {{RomFormat::kAsm, RomLayout::kTwoTables, false},
         1,
         7,
         "the asm listing is the bench's layout, DecROM_A and DecROM_B of 2048 bytes each; the "
         "ROM of T has 1 table of 128 entries"},
        {{RomFormat::kAsm, RomLayout::kTwoTables, false}, 2, 12, "has 2 tables of 4096 entries"},
        {{RomFormat::kBin, RomLayout::kOneTable4K, false},
         3,
         11,
         "the 4kx8 layout is made for two tables of 2048 entries; the ROM of T has 3 tables of "
         "2048 entries"},
        {{RomFormat::kMem, RomLayout::kWords2K, false}, 1, 8, "the 2kx16 layout is made for"},
        {{RomFormat::kMem, RomLayout::kTwoTables, true},
         0,
         8,
         "T corrects no error, so its decoder has no ROM"},
    };
    for (const auto& c : cases) {
        try {
            // Only the numbers are checked, so no ROM is built and a shape can be refused ahead of
            // that work. "T" is the code's title as it appears in the messages.
            CheckRomShape(c.options, c.tables, c.checks, "T");
            ADD_FAILURE() << "accepted: " << c.reason;
        } catch (const RomFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // Two tables of 2^11 = 2048 entries are the shape the listing is made for. The second call
    // shows that the two-table layout, despite its name, takes another number of tables and 24
    // check bits, split or not.
    EXPECT_NO_THROW(CheckRomShape({RomFormat::kAsm, RomLayout::kTwoTables, false}, 2, 11, "T"));
    EXPECT_NO_THROW(CheckRomShape({RomFormat::kMif, RomLayout::kTwoTables, true}, 1, 24, "T"));
}

TEST(RomFormatsText, SuffixGoesBeforeTheLastExtension) {
    // Only a dot inside the last path component counts, and not one at its start: "dir.d/rom" and
    // ".rom" have no extension and get the suffix at the end. Of several dots the last one
    // decides, so "rom.v1.mem" becomes "rom.v1_a.mem".
    const std::pair<const char*, const char*> cases[] = {
        {"rom.mem", "rom_a.mem"}, {"out/rom.v1.mem", "out/rom.v1_a.mem"},
        {"rom", "rom_a"},         {"dir.d/rom", "dir.d/rom_a"},
        {".rom", ".rom_a"},       {"dir/.rom", "dir/.rom_a"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(RomFileName(name, "_a"), expected);
}

}  // namespace
}  // namespace hardware
