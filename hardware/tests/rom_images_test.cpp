// The ROM image readers: every file the writers give reads back as the ROM it was written from,
// the formats' other common forms read too, and every broken file is refused with its line.
#include "hardware/rom_images.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>

#include "hardware/rom_formats.h"
#include "matrixdecoder/rom_listing.h"
#include "test_matrices.h"

namespace hardware {
namespace {

matrixdecoder::DecoderRom ReferenceRom() {
    matrixdecoder::DecoderRom rom;
    matrixdecoder::BuildDecoderRom(testmatrices::ReferenceMatrix(), rom);
    return rom;
}

// Every byte value in both tables: entries above 31 read back as stored, and a table shifted,
// swapped or cut shows.
matrixdecoder::DecoderRom RandomRom() {
    std::mt19937 random(5);
    matrixdecoder::DecoderRom rom;
    for (auto& entry : rom.decRomA) entry = static_cast<std::uint8_t>(random());
    for (auto& entry : rom.decRomB) entry = static_cast<std::uint8_t>(random());
    return rom;
}

std::vector<RomImageFile> ImageOf(const std::vector<RomFile>& files) {
    std::vector<RomImageFile> image;
    for (const RomFile& file : files) image.push_back({"rom" + file.suffix, file.contents});
    return image;
}

TEST(RomImages, EveryFormatAndLayoutReadsBackAsTheBenchsRom) {
    const struct {
        RomFormat format;
        RomLayout layout;
        bool split;
    } cases[] = {
        {RomFormat::kBin, RomLayout::kTwoTables, false},
        {RomFormat::kBin, RomLayout::kTwoTables, true},
        {RomFormat::kBin, RomLayout::kOneTable4K, false},
        {RomFormat::kBin, RomLayout::kWords2K, false},
        {RomFormat::kIhex, RomLayout::kTwoTables, false},
        {RomFormat::kIhex, RomLayout::kTwoTables, true},
        {RomFormat::kIhex, RomLayout::kOneTable4K, false},
        {RomFormat::kIhex, RomLayout::kWords2K, false},
        {RomFormat::kMem, RomLayout::kTwoTables, false},
        {RomFormat::kMem, RomLayout::kTwoTables, true},
        {RomFormat::kMem, RomLayout::kOneTable4K, false},
        {RomFormat::kMem, RomLayout::kWords2K, false},
        {RomFormat::kCoe, RomLayout::kTwoTables, false},
        {RomFormat::kCoe, RomLayout::kTwoTables, true},
        {RomFormat::kCoe, RomLayout::kOneTable4K, false},
        {RomFormat::kCoe, RomLayout::kWords2K, false},
        {RomFormat::kMif, RomLayout::kTwoTables, false},
        {RomFormat::kMif, RomLayout::kTwoTables, true},
        {RomFormat::kMif, RomLayout::kOneTable4K, false},
        {RomFormat::kMif, RomLayout::kWords2K, false},
        {RomFormat::kVhdl, RomLayout::kTwoTables, false},
        {RomFormat::kVhdl, RomLayout::kOneTable4K, false},
        {RomFormat::kVhdl, RomLayout::kWords2K, false},
        {RomFormat::kC, RomLayout::kTwoTables, false},
        {RomFormat::kC, RomLayout::kOneTable4K, false},
        {RomFormat::kC, RomLayout::kWords2K, false},
        {RomFormat::kAsm, RomLayout::kTwoTables, false},
    };
    for (const matrixdecoder::DecoderRom& rom : {ReferenceRom(), RandomRom()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(NameOf(c.format)) + " " + std::string(NameOf(c.layout)) +
                         (c.split ? " split" : ""));
            const auto files = ImageOf(RomFiles(rom, {c.format, c.layout, c.split}));
            EXPECT_EQ(ReadRomImage(files, c.format, c.layout, BenchRomShape()),
                      matrixdecoder::CoreRomOf(rom));
        }
    }
}

// An image read in the wrong layout decodes most syndromes apart from its matrix's ROM; the
// layout it was written in is named, the best one, and only where it reads far closer.
TEST(RomImages, AWrongLayoutIsNamedWhereAnotherReadsFarCloser) {
    const linearcode::DecoderRom expected = matrixdecoder::CoreRomOf(ReferenceRom());
    matrixdecoder::DecoderRom oneChanged = ReferenceRom();
    oneChanged.decRomA[0x123] ^= 1;
    const struct {
        std::string what;
        matrixdecoder::DecoderRom rom;
        RomFormat format;
        RomLayout written, read;
        bool split;
        std::optional<RomLayout> better;
        std::size_t betterApart;
    } cases[] = {
        {"2kx16 read as 2x2kx8", ReferenceRom(), RomFormat::kBin, RomLayout::kWords2K,
         RomLayout::kTwoTables, false, RomLayout::kWords2K, 0},
        {"2kx16 read as 4kx8", ReferenceRom(), RomFormat::kIhex, RomLayout::kWords2K,
         RomLayout::kOneTable4K, false, RomLayout::kWords2K, 0},
        {"2x2kx8 read as 2kx16: the first of the two that agree", ReferenceRom(), RomFormat::kBin,
         RomLayout::kTwoTables, RomLayout::kWords2K, false, RomLayout::kTwoTables, 0},
        {"one entry changed, 2kx16 read as 2x2kx8", oneChanged, RomFormat::kBin,
         RomLayout::kWords2K, RomLayout::kTwoTables, false, RomLayout::kWords2K, 1},
        {"read in its layout", ReferenceRom(), RomFormat::kBin, RomLayout::kWords2K,
         RomLayout::kWords2K, false, std::nullopt, 0},
        {"one entry changed, read in its layout", oneChanged, RomFormat::kBin,
         RomLayout::kTwoTables, RomLayout::kTwoTables, false, std::nullopt, 0},
        {"wrong in every layout", RandomRom(), RomFormat::kBin, RomLayout::kWords2K,
         RomLayout::kTwoTables, false, std::nullopt, 0},
        {"a split pair, which no other layout reads", RandomRom(), RomFormat::kBin,
         RomLayout::kTwoTables, RomLayout::kTwoTables, true, std::nullopt, 0},
        {"mem of 16-bit words, which 2x2kx8 cannot read", RandomRom(), RomFormat::kMem,
         RomLayout::kWords2K, RomLayout::kWords2K, false, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto files = ImageOf(RomFiles(c.rom, {c.format, c.written, c.split}));
        const linearcode::DecoderRom read = ReadRomImage(files, c.format, c.read, BenchRomShape());
        const std::optional<LayoutHint> hint =
            BetterLayoutOf(files, c.format, c.read, BenchRomShape(), read, expected);
        ASSERT_EQ(hint.has_value(), c.better.has_value());
        if (!hint) continue;
        EXPECT_EQ(hint->better, *c.better);
        EXPECT_EQ(hint->betterApart, c.betterApart);
        EXPECT_EQ(hint->syndromes, 2048u);
        EXPECT_GT(2 * hint->givenApart, hint->syndromes);
        EXPECT_EQ(hint->givenApart, SyndromesDecodedApart(read, expected));
    }
    const LayoutHint hint{RomLayout::kTwoTables, RomLayout::kWords2K, 1157, 0, 2048};
    EXPECT_EQ(LayoutHintText(hint, "m.txt"),
              "read as 2x2kx8 the image decodes 1157 of 2048 syndromes unlike the ROM built from "
              "m.txt, read as 2kx16 none: was it written with --layout 2kx16?");
}

// Syndromes decoded apart: the positions an entry names, in whichever table, read through the
// field; a stored 32 reads as 0, and the tables' order does not count.
TEST(RomImages, SyndromesDecodedApartCountsThePositionsNamed) {
    const linearcode::DecoderRom rom = matrixdecoder::CoreRomOf(ReferenceRom());
    EXPECT_EQ(SyndromesDecodedApart(rom, rom), 0u);
    linearcode::DecoderRom swapped = rom;
    std::swap(swapped.tables[0], swapped.tables[1]);
    EXPECT_EQ(SyndromesDecodedApart(rom, swapped), 0u);
    linearcode::DecoderRom changed = rom;
    changed.tables[0][5] = 0x20;  // position 32, read as 0
    changed.tables[1][6] = static_cast<std::uint8_t>(changed.tables[1][6] ^ 1);
    changed.tables[1][7] = static_cast<std::uint8_t>(changed.tables[1][7] | 0x20);  // not read
    EXPECT_EQ(SyndromesDecodedApart(rom, changed), rom.tables[0][5] == 0 ? 1u : 2u);
}

TEST(RomImages, TheWindowsListingIsAnImage) {
    const matrixdecoder::DecoderRom rom = ReferenceRom();
    EXPECT_EQ(ReadRomImage({{"rom.asm", matrixdecoder::RomListingText(rom)}}, RomFormat::kAsm,
                           RomLayout::kTwoTables, BenchRomShape()),
              matrixdecoder::CoreRomOf(rom));
}

// Three tables of 2^15 entries: one memory beyond 64 KiB (extended linear address records in
// Intel HEX). Each entry's field (7 bits) names a position 0..100, its bit 7 set at random.
TEST(RomImages, AnyCodesTablesReadBackInEveryFormat) {
    std::mt19937 random(17);
    linearcode::DecoderRom rom;
    rom.length = 100;
    rom.fieldBits = 7;
    rom.tables.assign(3, std::vector<std::uint8_t>(std::size_t{1} << 15));
    for (auto& table : rom.tables) {
        for (auto& entry : table)
            entry = static_cast<std::uint8_t>(random() % 101 | (random() & 0x80));
    }
    const RomShape shape{3, 15, 100, 7};
    for (const RomFormat format :
         {RomFormat::kBin, RomFormat::kIhex, RomFormat::kMem, RomFormat::kCoe, RomFormat::kMif,
          RomFormat::kVhdl, RomFormat::kC}) {
        SCOPED_TRACE(NameOf(format));
        const auto files = ImageOf(RomFiles(rom, {format, RomLayout::kTwoTables, false}, "T"));
        EXPECT_EQ(ReadRomImage(files, format, RomLayout::kTwoTables, shape), rom);
    }
}

// The forms of each format that the writers never use.
TEST(RomImages, ReadersTakeTheFormatsOtherCommonForms) {
    const MemoryShape bytes{6, 8, "M (6 x 8)"};
    const std::vector<std::uint32_t> expected = {5, 5, 5, 1, 3, 7};
    // 4-byte and 2-byte records, lower case, a start address record, extended segment and
    // linear address records that come back to 0.
    EXPECT_EQ(ReadIntelHexMemory(":0400000005050501EC\n:020000020000FC\n:0400000500000000F7\r\n"
                                 ":020000040000fa\n:020004000307f0\n\n:00000001FF\n",
                                 "m.hex", bytes)
                  .words,
              expected);
    EXPECT_EQ(ReadReadmemhMemory("// table\n@3 01 0_3\n/* two\n lines */ @0 5 5 5 // end\n@5 07\n",
                                 "m.mem", bytes)
                  .words,
              expected);
    EXPECT_EQ(ReadCoeMemory("; c\nMEMORY_INITIALIZATION_RADIX = 10 ;\n"
                            "memory_initialization_vector = 5 5,5\n 1, 3 7;\n",
                            "m.coe", bytes)
                  .words,
              expected);
    EXPECT_EQ(ReadMifMemory("% block comment WIDTH=3; %\nDEPTH = 6; WIDTH = 3; -- note\n"
                            "address_radix = dec;\ndata_radix = bin;\ncontent begin\n"
                            " [0..2] : 101;\n 3 : 1 11 111;\nEND;\n",
                            "m.mif", bytes)
                  .words,
              expected);
}

TEST(RomImages, ExtendedAddressRecordsPlaceTheData) {
    // A segment base of 0x0010 puts offset 0 at byte 0x100; a linear base of 1 at 0x10000.
    const MemoryShape shape{0x10002, 8, "M"};
    std::string text;
    const auto record = [&](unsigned count, unsigned address, unsigned type,
                            const std::vector<unsigned>& data) {
        unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
        char head[16];
        std::snprintf(head, sizeof head, ":%02X%04X%02X", count, address, type);
        text += head;
        for (const unsigned byte : data) {
            char digits[4];
            std::snprintf(digits, sizeof digits, "%02X", byte);
            text += digits;
            sum += byte;
        }
        char check[4];
        std::snprintf(check, sizeof check, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
        text += std::string(check) + "\n";
    };
    // 0x0000..0x00FF and 0x0200..0xFFFF plainly, 0x0100..0x01FF through segment 0x0010, then the
    // last two bytes through linear 0x0001.
    for (unsigned a = 0; a < 0x10000; a += 0x80) {
        if (a >= 0x100 && a < 0x200) continue;
        record(0x80, a, 0, std::vector<unsigned>(0x80, a >> 8 & 0xFF));
    }
    record(2, 0, 2, {0x00, 0x10});
    record(0x80, 0, 0, std::vector<unsigned>(0x80, 0xA1));
    record(0x80, 0x80, 0, std::vector<unsigned>(0x80, 0xA2));
    record(2, 0, 4, {0x00, 0x01});
    record(2, 0, 0, {0xB1, 0xB2});
    text += ":00000001FF\n";
    const MemoryImage image = ReadIntelHexMemory(text, "m.hex", shape);
    EXPECT_EQ(image.words[0x0080], 0u);
    EXPECT_EQ(image.words[0x0100], 0xA1u);
    EXPECT_EQ(image.words[0x01FF], 0xA2u);
    EXPECT_EQ(image.words[0x0200], 0x02u);
    EXPECT_EQ(image.words[0xFFFF], 0xFFu);
    EXPECT_EQ(image.words[0x10000], 0xB1u);
    EXPECT_EQ(image.words[0x10001], 0xB2u);
}

TEST(RomImages, BrokenFilesAreRefusedWithTheirLine) {
    using Reader = MemoryImage (*)(std::string_view, const std::string&, const MemoryShape&);
    const MemoryShape shape{4, 8, "M (4 x 8)"};
    const struct {
        Reader read;
        std::string text;
        std::string message;
    } cases[] = {
        {ReadBinaryMemory, "abc", "File \"f\": holds 3 bytes, not the 4 of M (4 x 8)"},
        {ReadIntelHexMemory, ":0400000001020304F1\n:00000001FF\n",
         "line 1: checksum error: the record ends in F1, its bytes need F2"},
        {ReadIntelHexMemory, ":0400000001020304F2\n", "line 1: no end-of-file record"},
        {ReadIntelHexMemory, "\n:0300000001020304F2\n:00000001FF\n",
         "line 2: the record's length does not match its count of 3"},
        {ReadIntelHexMemory, ":03000000010203F7\n:00000001FF\n",
         "line 2: M (4 x 8) ends incomplete: address 0x0003 is not given"},
        {ReadIntelHexMemory, ":0400000001020304F2\n:01000300FFFD\n:00000001FF\n",
         "line 2: address 0x0003 is given a second time (first on line 1)"},
        {ReadIntelHexMemory, ":0400000001020304F2\n:00000001FF\n:00000001FF\n",
         "line 3: a record after the end-of-file record"},
        {ReadIntelHexMemory, "0400000001020304F2\n", "line 1: a record must start with ':'"},
        {ReadIntelHexMemory, ":0400000601020304EC\n", "line 1: unknown record type 06"},
        {ReadReadmemhMemory, "1\n2\n3\n", "line 3: M (4 x 8) ends incomplete: address 0x0003"},
        {ReadReadmemhMemory, "1 2 3 4\n@2 5\n", "line 2: address 0x0002 is given a second time"},
        {ReadReadmemhMemory, "1 2\n1FF 4\n",
         "line 2: the entry 0x1FF at address 0x0002 is wider "
         "than the 8-bit entries of M (4 x 8)"},
        {ReadReadmemhMemory, "1 2 3 4 5\n", "line 1: address 0x0004 lies beyond M (4 x 8)"},
        {ReadReadmemhMemory, "1 2\n3 xx\n", "line 2: \"xx\" is not a value: x and z digits"},
        {ReadReadmemhMemory, "1 2 3 4 /* open\n", "line 1: a comment opened with \"/*\" is never"},
        {ReadCoeMemory, "memory_initialization_radix=16;\nmemory_initialization_vector=1,2,3;\n",
         "line 2: M (4 x 8) ends incomplete: address 0x0003 is not given"},
        {ReadCoeMemory,
         "memory_initialization_radix=16;\nmemory_initialization_vector=1,\n2,3,4,5;",
         "line 3: more values than the 4 entries of M (4 x 8)"},
        {ReadCoeMemory, "memory_initialization_radix=8;\n",
         "line 1: the radix must be 2, 10 or 16"},
        {ReadCoeMemory, "memory_initialization_radix=2;\nmemory_initialization_vector=1,2,1,1;",
         "line 2: \"2\" is not a number in radix 2"},
        {ReadCoeMemory, "memory_initialization_vector=1,2,3,4;", "line 1: the vector comes before"},
        {ReadMifMemory,
         "WIDTH=8;\nDEPTH=4;\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\nCONTENT BEGIN\n0:1;\n[1..2]:2;\n"
         "END;\n",
         "line 8: M (4 x 8) ends incomplete: address 0x0003 is not given"},
        {ReadMifMemory,
         "WIDTH=8;\nDEPTH=4;\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\nCONTENT BEGIN\n[0..3]:1;\n2:5;\n"
         "END;\n",
         "line 7: address 0x0002 is given a second time (first on line 6)"},
        {ReadMifMemory,
         "WIDTH=4;\nDEPTH=4;\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\nCONTENT BEGIN\n0:1 2 3 1F;\n"
         "END;\n",
         "line 6: the value 1F is wider than WIDTH=4"},
        {ReadMifMemory,
         "WIDTH=8;\nDEPTH=5;\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\nCONTENT BEGIN\n0:1;\n",
         "line 5: DEPTH=5, not the 4 entries of M (4 x 8)"},
        {ReadMifMemory,
         "WIDTH=16;\nDEPTH=4;\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\nCONTENT BEGIN\n0:1;\n",
         "line 5: WIDTH=16 does not fit M (4 x 8) (1 to 8 bits)"},
        {ReadMifMemory,
         "WIDTH=8;\nDEPTH=4;\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\nCONTENT BEGIN\n0:1 2 3 4;\n",
         "line 6: no END; after the content"},
        {ReadMifMemory, "WIDTH=8;\nDEPTH=4;\nCONTENT BEGIN\n0:1;\n",
         "line 3: CONTENT BEGIN before the header's WIDTH, DEPTH"},
    };
    for (const auto& c : cases) {
        try {
            c.read(c.text, "f", shape);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const RomImageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << e.what() << "\n  expected: " << c.message;
        }
    }
}

TEST(RomImages, EntriesAreReadThroughThePositionField) {
    // The bench's five bits: 020h reads as 0 and is legitimate, and so is FFh (position 31).
    std::string bytes(4096, '\0');
    bytes[5] = '\x20';
    bytes[6] = '\xFF';
    const linearcode::DecoderRom rom =
        ReadRomImage({{"rom.bin", bytes}}, RomFormat::kBin, RomLayout::kTwoTables, BenchRomShape());
    EXPECT_EQ(rom.PositionOfEntry(rom.tables[0][5]), 0);
    EXPECT_EQ(rom.PositionOfEntry(rom.tables[0][6]), 31);
    // A field naming a position the code lacks: position 9 of a 7-position code.
    const RomShape hamming{1, 3, 7, 4};
    try {
        ReadRomImage({{"h.mem", "0\n1\n2\n3\n4\n5\n9\n7\n"}}, RomFormat::kMem,
                     RomLayout::kTwoTables, hamming);
        ADD_FAILURE();
    } catch (const RomImageError& e) {
        EXPECT_STREQ(e.what(),
                     "File \"h.mem\": line 7: the entry 0x09 of DecROM_A at syndrome 0x006 reads "
                     "as position 9 (its low 4 bits), beyond the code's 7 positions");
    }
}

TEST(RomImages, RefusesWhatTheFormatOrLayoutCannotHold) {
    const RomImageFile file{"f", ""};
    const struct {
        std::vector<RomImageFile> files;
        RomFormat format;
        RomLayout layout;
        RomShape shape;
        std::string message;
    } cases[] = {
        {{file, file},
         RomFormat::kVhdl,
         RomLayout::kTwoTables,
         BenchRomShape(),
         "a vhdl file holds every table"},
        {{file, file},
         RomFormat::kBin,
         RomLayout::kWords2K,
         BenchRomShape(),
         "a split pair has the 2x2kx8 layout"},
        {{file}, RomFormat::kAsm, RomLayout::kOneTable4K, BenchRomShape(), "the asm listing"},
        {{file},
         RomFormat::kBin,
         RomLayout::kOneTable4K,
         {3, 11, 40, 6},
         "the 4kx8 layout is made for two tables of 2048 entries; the code's ROM has 3 tables"},
        {{file, file},
         RomFormat::kMem,
         RomLayout::kTwoTables,
         {3, 8, 40, 6},
         "a split pair holds two tables"},
    };
    for (const auto& c : cases) {
        try {
            ReadRomImage(c.files, c.format, c.layout, c.shape);
            ADD_FAILURE() << c.message;
        } catch (const RomFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(RomImages, FormatsByExtension) {
    EXPECT_EQ(RomFormatOfFileName("out/rom.HEX"), RomFormat::kIhex);
    EXPECT_EQ(RomFormatOfFileName("rom_a.mem"), RomFormat::kMem);
    EXPECT_EQ(RomFormatOfFileName("decoder_rom.h"), RomFormat::kC);
    EXPECT_EQ(RomFormatOfFileName("pkg.vhd"), RomFormat::kVhdl);
    EXPECT_EQ(RomFormatOfFileName("rom.asm"), RomFormat::kAsm);
    EXPECT_EQ(RomFormatOfFileName("dir.d/rom"), std::nullopt);
    EXPECT_EQ(RomFormatOfFileName(".mem"), std::nullopt);
    EXPECT_EQ(RomFormatOfFileName("rom.txt"), std::nullopt);
}

}  // namespace
}  // namespace hardware
