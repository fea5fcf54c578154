// Writers of the decoder ROM for hardware tools.
//
// Every format but the listing is written from one model: the memories the layout asks for, each
// a depth, a width (8 or 16 bits) and its words. The bench's ROM goes through the same writers as
// the ROM of any code, as the generic ROM of its two tables. The byte formats store a 16-bit word
// high byte first; the text formats write each word in two or four hexadecimal digits.
#include "hardware/rom_formats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "blockcode/bit_strings.h"
#include "linearcode/code_presets.h"
#include "matrixdecoder/rom_listing.h"

namespace hardware {
namespace {

using matrixdecoder::DecoderRom;
using LinearRom = linearcode::DecoderRom;

constexpr std::string_view kBenchTitle = "the (32,21) BCH code";

// RomFormatNamed, NameOf and RomFormatNames read these pairs, so one row gives a format its
// spelling for parsing, printing and the list in an error message. An enumerator without a row
// prints as "?" and cannot be named by a user.
constexpr std::array<std::pair<std::string_view, RomFormat>, 8> kFormats = {{
    {"bin", RomFormat::kBin},
    {"ihex", RomFormat::kIhex},
    {"mem", RomFormat::kMem},
    {"coe", RomFormat::kCoe},
    {"mif", RomFormat::kMif},
    {"vhdl", RomFormat::kVhdl},
    {"c", RomFormat::kC},
    {"asm", RomFormat::kAsm},
}};

// Serves the layouts as kFormats serves the formats. The names describe the bench's shape of two
// tables of 2048 entries, and CheckRomShape holds other shapes to the first row.
constexpr std::array<std::pair<std::string_view, RomLayout>, 3> kLayouts = {{
    {"2x2kx8", RomLayout::kTwoTables},
    {"4kx8", RomLayout::kOneTable4K},
    {"2kx16", RomLayout::kWords2K},
}};

// A template because the two tables differ in element type and in length. The names come out in
// the table's order, "2x2kx8, 4kx8, 2kx16" for the layouts.
template <typename Table>
std::string JoinNames(const Table& table) {
    std::string names;
    for (const auto& [name, value] : table) {
        if (!names.empty()) names += ", ";
        names += name;
    }
    return names;
}

// One memory of the layout, with the name its array gets in a VHDL package or a C header and a
// line describing it for the formats that carry comments.
struct Memory {
    std::string name;
    std::string description;
    int width = 8;  // bits per word: 8 or 16
    // Sixteen bits per word whatever the width. With width 8 the upper byte stays 0, because the
    // words are then copied from 8-bit table entries, so the writers can print the word as it is.
    std::vector<std::uint16_t> words;
    // Empty for a memory that holds all the tables. RomFiles passes it on as the suffix of the
    // file, so it has to differ between the memories of one split ROM.
    std::string suffix;  // of its file, when the tables are split
};

// DecROM_A, DecROM_B, ... and their files' suffixes _a, _b, ...
std::string TableName(std::size_t j) { return std::string("DecROM_") + static_cast<char>('A' + j); }
// Table 0 gives "_a" and table 2 gives "_c". The letter comes from adding to 'a', which leaves the
// alphabet past j = 25.
std::string TableSuffix(std::size_t j) { return std::string("_") + static_cast<char>('a' + j); }

std::string RangeText(std::size_t from, std::size_t to) {
    return std::to_string(from) + ".." + std::to_string(to);
}

// "bit 11" or "bits 12..11".
std::string BitsText(int high, int low) {
    return high == low ? "bit " + std::to_string(low)
                       : "bits " + std::to_string(high) + ".." + std::to_string(low);
}

// The number of syndrome bits r, read back from a table of 2^r entries: 2048 has eleven trailing
// zero bits, so r = 11. It needs at least one table, and a size that is a power of two; for
// another size the trailing zeros would not be the logarithm. The first table speaks for all of
// them.
int ChecksOf(const LinearRom& rom) {
    return std::countr_zero(static_cast<std::uint32_t>(rom.tables.front().size()));
}

Memory TableMemory(const LinearRom& rom, std::size_t j) {
    const std::vector<std::uint8_t>& table = rom.tables[j];
    Memory memory{TableName(j),
                  TableName(j) + ": " + std::to_string(table.size()) + " x 8, address = syndrome",
                  8,
                  {},
                  TableSuffix(j)};
    memory.words.assign(table.begin(), table.end());
    return memory;
}

// The tables one after the other: table j at j * 2^r, the high address bits selecting it.
Memory OneMemory(const LinearRom& rom) {
    // The first table's depth is used to place every table, so the places in the description are
    // right only when the tables have the same size. For the bench they read "DecROM_A at 0..2047
    // and DecROM_B at 2048..4095".
    const std::size_t depth = rom.tables.front().size();
    const std::size_t t = rom.tables.size();
    const int r = ChecksOf(rom);
    std::string places;
    for (std::size_t j = 0; j < t; ++j) {
        if (j > 0) places += j + 1 == t ? " and " : ", ";
        places += TableName(j) + " at " + RangeText(j * depth, (j + 1) * depth - 1);
    }
    // The bits needed to number the tables 0..t-1: none for one table, 1 for two, 2 for three or
    // four. With t = 0 the subtraction would wrap round, which CheckRomShape prevents by refusing
    // a ROM without tables before this is reached.
    const int selectBits = static_cast<int>(std::bit_width(t - 1));
    // For the bench, r = 11 and one select bit give "address bit 11 selects the table, bits 10..0
    // are the syndrome". Three tables of 4096 entries give "address bits 13..12 select the table,
    // bits 11..0 are the syndrome".
    const std::string addressing =
        selectBits == 0 ? "address = syndrome"
                        : "address " + BitsText(r + selectBits - 1, r) + " " +
                              (selectBits == 1 ? "selects" : "select") + " the table, " +
                              BitsText(r - 1, 0) + (r == 1 ? " is" : " are") + " the syndrome";
    Memory memory{
        "DecROM",
        "DecROM: " + std::to_string(t * depth) + " x 8, " + places + " (" + addressing + ")",
        8,
        {},
        ""};
    // The order of appending has to be that of the tables, since the description above has already
    // promised table j at j * depth.
    for (const std::vector<std::uint8_t>& table : rom.tables) {
        memory.words.insert(memory.words.end(), table.begin(), table.end());
    }
    return memory;
}

// The memories of the layout: one per table when split (or when the format names an array per
// table), else one.
std::vector<Memory> MemoriesOf(const LinearRom& rom, RomLayout layout, bool tableArrays) {
    switch (layout) {
        case RomLayout::kTwoTables:
            // Separate memories are needed when each table gets its own file or its own named
            // array. Otherwise the tables fall through into the one memory below.
            if (tableArrays) {
                std::vector<Memory> memories;
                for (std::size_t j = 0; j < rom.tables.size(); ++j)
                    memories.push_back(TableMemory(rom, j));
                return memories;
            }
            [[fallthrough]];  // one memory of all tables: the same bytes as 4kx8
        case RomLayout::kOneTable4K:
            return {OneMemory(rom)};
        // Reads exactly two tables and describes 2048 words as a literal. CheckRomShape lets this
        // layout through for the bench's shape alone, so neither index 1 nor the text can be wrong
        // when RomFiles calls.
        case RomLayout::kWords2K: {
            Memory memory{"DecROM",
                          "DecROM: 2048 x 16, address = syndrome, DecROM_A in bits 15..8 and "
                          "DecROM_B in bits 7..0",
                          16,
                          {},
                          ""};
            const std::vector<std::uint8_t>& a = rom.tables[0];
            const std::vector<std::uint8_t>& b = rom.tables[1];
            for (std::size_t s = 0; s < a.size(); ++s) {
                // The entries are promoted to int before the shift, so the high byte is not lost:
                // 0x20 from DecROM_A and 0x03 from DecROM_B make 0x2003.
                memory.words.push_back(static_cast<std::uint16_t>(a[s] << 8 | b[s]));
            }
            return {memory};
        }
    }
    return {};
}

using blockcode::HexDigits;

// The word 0x2003 of a 16-bit memory becomes the bytes 20 03, DecROM_A's entry first. The binary
// and Intel HEX formats both start from these bytes, so they agree on the byte order.
std::string BytesOf(const Memory& memory) {
    std::string bytes;
    for (const std::uint16_t word : memory.words) {
        if (memory.width == 16) bytes += static_cast<char>(word >> 8);
        bytes += static_cast<char>(word & 0xFF);
    }
    return bytes;
}

// Intel HEX: records ":" count(1) address(2) type(1) data checksum(1), in hexadecimal; the
// checksum makes the sum of the record's bytes 0 modulo 256. Data records address 64 KiB; beyond
// the first 64 KiB an extended linear address record (type 04) gives the upper 16 bits of the
// addresses that follow, so the bench's 4096 bytes need none.
std::string IntelHexOf(const std::string& bytes) {
    constexpr std::size_t kRecordBytes = 16;  // divides 64 KiB: no record crosses a segment
    constexpr std::size_t kSegmentBytes = std::size_t{1} << 16;
    std::string text;
    for (std::size_t address = 0; address < bytes.size(); address += kRecordBytes) {
        // Written before the first data record of each new 64 KiB, because it changes the base for
        // the records after it. Address 0 needs none, since the base starts at 0. At address
        // 0x10000 the upper half is 1, the sum is 2 + 4 + 0 + 1 = 7 and the record is
        // ":020000040001F9".
        if (address % kSegmentBytes == 0 && address != 0) {
            const auto upper = static_cast<unsigned>(address >> 16);
            const unsigned sum = 2 + 4 + (upper >> 8) + (upper & 0xFF);
            text += ":02000004" + HexDigits(upper, 4) +
                    HexDigits((0x100 - (sum & 0xFF)) & 0xFF, 2) + "\n";
        }
        const std::size_t count = std::min(kRecordBytes, bytes.size() - address);
        const std::size_t offset = address % kSegmentBytes;
        // The checksum covers the count and both address bytes as well as the data; the type byte
        // 00 adds nothing. Sixteen zero bytes at 0x0010 sum to 0x10 + 0x00 + 0x10 = 0x20, so that
        // record ends in E0.
        unsigned sum = static_cast<unsigned>(count + (offset >> 8) + (offset & 0xFF));
        text += ':';
        text += HexDigits(static_cast<unsigned>(count), 2);
        text += HexDigits(static_cast<unsigned>(offset), 4);
        text += "00";
        for (std::size_t i = 0; i < count; ++i) {
            // Goes through uint8_t because char may be signed; a byte of 0x80 or more would
            // otherwise widen to a huge unsigned value and spoil both the digits and the sum.
            const auto byte = static_cast<std::uint8_t>(bytes[address + i]);
            text += HexDigits(byte, 2);
            sum += byte;
        }
        // The outer mask matters when the sum is a multiple of 256: 0x100 - 0 is 0x100, which has
        // to be written as 00.
        text += HexDigits((0x100 - (sum & 0xFF)) & 0xFF, 2) + "\n";
    }
    text += ":00000001FF\n";
    return text;
}

// Two hexadecimal digits for an 8-bit word and four for a 16-bit one, with leading zeros, so the
// entries of one file all have the same length.
int DigitsOf(const Memory& memory) { return memory.width / 4; }

// The words carry no addresses, so their order alone places them: the first line is address 0. No
// title is written either, unlike in the other text formats.
std::string ReadmemhOf(const Memory& memory) {
    std::string text;
    for (const std::uint16_t word : memory.words) text += HexDigits(word, DigitsOf(memory)) + "\n";
    return text;
}

std::string CoeOf(const Memory& memory, const std::string& title) {
    std::string text = "; Decoder ROM of " + title + ": " + memory.description + "\n";
    text += "memory_initialization_radix=16;\nmemory_initialization_vector=\n";
    for (std::size_t i = 0; i < memory.words.size(); ++i) {
        text += HexDigits(memory.words[i], DigitsOf(memory));
        // The last value takes the ";" that ends the vector statement; a comma there would leave
        // the list open.
        text += i + 1 < memory.words.size() ? ",\n" : ";\n";
    }
    return text;
}

std::string MifOf(const Memory& memory, const std::string& title) {
    std::string text = "-- Decoder ROM of " + title + ": " + memory.description + "\n";
    text += "WIDTH=" + std::to_string(memory.width) + ";\n";
    text += "DEPTH=" + std::to_string(memory.words.size()) + ";\n";
    text += "ADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\nCONTENT BEGIN\n";
    // At least three digits, as the bench's 4096 addresses need.
    const int addressDigits =
        std::max(3, (static_cast<int>(std::bit_width(memory.words.size() - 1)) + 3) / 4);
    for (std::size_t i = 0; i < memory.words.size(); ++i) {
        text += "    " + HexDigits(i, addressDigits) + " : " +
                HexDigits(memory.words[i], DigitsOf(memory)) + ";\n";
    }
    text += "END;\n";
    return text;
}

constexpr std::size_t kEntriesPerSourceLine = 8;

// "the (32,21) BCH code, entries = positions 1..32 (0 for none)."
std::string EntriesLine(const std::string& title, int length) {
    return title + ", entries = positions 1.." + std::to_string(length) + " (0 for none).\n";
}

// Writes one package with a single array type that all the constants share. Its bounds and width
// come from the first memory, so the memories passed in must agree in depth and width, as those of
// one ROM's equally long tables do.
std::string VhdlOf(const std::vector<Memory>& memories, const std::string& title, int length) {
    std::string text = "-- Decoder ROM of " + EntriesLine(title, length);
    for (const Memory& memory : memories) text += "-- " + memory.description + "\n";
    text += "library ieee;\nuse ieee.std_logic_1164.all;\n\npackage decoder_rom_pkg is\n";
    const Memory& first = memories.front();
    const std::string depth = std::to_string(first.words.size());
    text += "    constant DecROM_Depth : natural := " + depth + ";\n";
    text += "    constant DecROM_Width : natural := " + std::to_string(first.width) + ";\n";
    text += "    type DecROM_Table is array (0 to " + std::to_string(first.words.size() - 1) +
            ") of std_logic_vector(" + std::to_string(first.width - 1) + " downto 0);\n";
    for (const Memory& memory : memories) {
        text += "    constant " + memory.name + " : DecROM_Table := (\n";
        for (std::size_t i = 0; i < memory.words.size(); ++i) {
            if (i % kEntriesPerSourceLine == 0) text += "        ";
            text += "x\"" + HexDigits(memory.words[i], DigitsOf(memory)) + "\"";
            // The last entry gets no comma, as a VHDL aggregate does not allow a trailing one. The
            // others end in a line break after each eighth entry and in a space elsewhere.
            if (i + 1 < memory.words.size()) {
                text += i % kEntriesPerSourceLine == kEntriesPerSourceLine - 1 ? ",\n" : ", ";
            }
        }
        text += ");\n";
    }
    text += "end package decoder_rom_pkg;\n";
    return text;
}

std::string COf(const std::vector<Memory>& memories, const std::string& title, int length) {
    // The title lands inside an open C comment that is closed three lines further down, which is
    // why RomFiles passes it through PlainTitle first.
    std::string text = "/* Decoder ROM of " + EntriesLine(title, length);
    for (const Memory& memory : memories) text += " * " + memory.description + "\n";
    text += " */\n#ifndef DECODER_ROM_H\n#define DECODER_ROM_H\n\n#include <stdint.h>\n\n";
    for (const Memory& memory : memories) {
        const std::string type = memory.width == 16 ? "uint16_t" : "uint8_t";
        // From here to the end of the loop body this hides the parameter of the same name. The
        // parameter is the code's number of positions, used in the comment above; this is the
        // array's number of words.
        const std::string length = std::to_string(memory.words.size());
        text += "#define " + memory.name + "_LENGTH " + length + "u\n";
        text += "static const " + type + " " + memory.name + "[" + length + "] = {\n";
        for (std::size_t i = 0; i < memory.words.size(); ++i) {
            if (i % kEntriesPerSourceLine == 0) text += "    ";
            text += "0x" + HexDigits(memory.words[i], DigitsOf(memory));
            if (i + 1 < memory.words.size()) {
                text += i % kEntriesPerSourceLine == kEntriesPerSourceLine - 1 ? ",\n" : ", ";
            }
        }
        text += "\n};\n\n";
    }
    text += "#endif /* DECODER_ROM_H */\n";
    return text;
}

void RefuseWhatTheFormatCannotExpress(const RomFormatOptions& options, int tables) {
    const std::string format(NameOf(options.format));
    // Tested before the early return for unsplit output, so that a listing in another layout is
    // refused whether or not a split was asked for.
    if (options.format == RomFormat::kAsm && options.layout != RomLayout::kTwoTables) {
        throw RomFormatError(
            "the asm listing has the 2x2kx8 layout only (DecROM_A and DecROM_B, "
            "2048 bytes each), not " +
            std::string(NameOf(options.layout)));
    }
    if (!options.split) return;
    if (options.format == RomFormat::kAsm || options.format == RomFormat::kVhdl ||
        options.format == RomFormat::kC) {
        throw RomFormatError("split tables: the " + format + " format holds " +
                             (tables == 2 ? "both" : "the") + " tables in one file");
    }
    if (options.layout != RomLayout::kTwoTables) {
        throw RomFormatError("split tables apply to the 2x2kx8 layout only: " +
                             std::string(NameOf(options.layout)) + " is one table");
    }
}

// A title inside a comment of any of the formats: no line breaks, no end of a C comment.
std::string PlainTitle(std::string_view title) {
    std::string plain;
    for (const char c : title) {
        // The cast keeps bytes of 0x80 and above, such as those of UTF-8 text, from counting as
        // negative and so as control characters where char is signed.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        plain += control || (c == '/' && !plain.empty() && plain.back() == '*') ? '?' : c;
    }
    return plain;
}

// "1 table of 128 entries", "3 tables of 4096 entries".
std::string ShapeText(int tables, int checks) {
    return std::to_string(tables) + (tables == 1 ? " table" : " tables") + " of " +
           std::to_string(std::uint64_t{1} << checks) + " entries";
}

}  // namespace

RomFormat RomFormatNamed(std::string_view name) {
    for (const auto& [known, format] : kFormats) {
        if (name == known) return format;
    }
    throw RomFormatError("unknown format \"" + std::string(name) + "\"; the formats are " +
                         RomFormatNames());
}

std::string_view NameOf(RomFormat format) {
    for (const auto& [name, known] : kFormats) {
        if (format == known) return name;
    }
    return "?";
}

RomLayout RomLayoutNamed(std::string_view name) {
    for (const auto& [known, layout] : kLayouts) {
        if (name == known) return layout;
    }
    throw RomFormatError("unknown layout \"" + std::string(name) + "\"; the layouts are " +
                         RomLayoutNames());
}

std::string_view NameOf(RomLayout layout) {
    for (const auto& [name, known] : kLayouts) {
        if (layout == known) return name;
    }
    return "?";
}

std::string RomFormatNames() { return JoinNames(kFormats); }
std::string RomLayoutNames() { return JoinNames(kLayouts); }

// The bench's code is recognised by its matrix and not by its name, so an equal matrix under
// another name gets the bench's title too. The preset's matrix is built once, at the first call.
std::string CodeTitle(const linearcode::LinearCode& code) {
    static const linearcode::ParityCheckMatrix bench = linearcode::MakePreset("bch-32-21").matrix();
    if (code.matrix() == bench) return std::string(kBenchTitle);
    return "the (" + std::to_string(code.length()) + "," + std::to_string(code.dimension()) +
           ") code " + code.name();
}

// Works from the numbers alone, so it can be asked without a ROM at hand. What the format itself
// cannot express is refused first, then a code without tables. The bench's shape passes everything
// after that, while other shapes are limited to the default layout and to formats other than the
// listing.
void CheckRomShape(const RomFormatOptions& options, int tables, int checks,
                   std::string_view codeTitle) {
    RefuseWhatTheFormatCannotExpress(options, tables);
    if (tables == 0) {
        throw RomFormatError(PlainTitle(codeTitle) +
                             " corrects no error, so its decoder has no ROM");
    }
    if (tables == 2 && checks == matrixdecoder::kCheckRows) return;  // the bench's shape
    const std::string shape =
        "; the ROM of " + PlainTitle(codeTitle) + " has " + ShapeText(tables, checks);
    if (options.format == RomFormat::kAsm) {
        throw RomFormatError(
            "the asm listing is the bench's layout, DecROM_A and DecROM_B of 2048 bytes each" +
            shape);
    }
    if (options.layout != RomLayout::kTwoTables) {
        throw RomFormatError("the " + std::string(NameOf(options.layout)) +
                             " layout is made for two tables of 2048 entries" + shape +
                             ": write it with the default layout, one memory or with --split "
                             "one file per table");
    }
}

std::string RomTableSuffix(int table) { return TableSuffix(static_cast<std::size_t>(table)); }

std::vector<RomFile> RomFiles(const DecoderRom& rom, const RomFormatOptions& options) {
    return RomFiles(matrixdecoder::CoreRomOf(rom), options, kBenchTitle);
}

std::vector<RomFile> RomFiles(const LinearRom& rom, const RomFormatOptions& options,
                              std::string_view codeTitle) {
    // ChecksOf looks at the first table, so an empty ROM must not reach it. The 0 used instead
    // does not matter, because CheckRomShape refuses zero tables for any format.
    const int checks = rom.tables.empty() ? 0 : ChecksOf(rom);
    CheckRomShape(options, static_cast<int>(rom.tables.size()), checks, codeTitle);
    const std::string title = PlainTitle(codeTitle);
    // The listing is written from the bench's own ROM type. The conversion is possible here
    // because CheckRomShape has just held the asm format to two tables of 2048 entries.
    if (options.format == RomFormat::kAsm) {
        return {{"", matrixdecoder::RomListingText(matrixdecoder::BenchRomOf(rom))}};
    }

    // The source formats get a named array per table even without a split, all in one file. In the
    // 4kx8 and 2kx16 layouts MemoriesOf ignores the flag and they get the single array DecROM.
    const bool sourceArrays = options.format == RomFormat::kVhdl || options.format == RomFormat::kC;
    const std::vector<Memory> memories =
        MemoriesOf(rom, options.layout, options.split || sourceArrays);
    if (options.format == RomFormat::kVhdl) return {{"", VhdlOf(memories, title, rom.length)}};
    if (options.format == RomFormat::kC) return {{"", COf(memories, title, rom.length)}};

    std::vector<RomFile> files;
    for (const Memory& memory : memories) {
        std::string contents;
        switch (options.format) {
            case RomFormat::kBin:
                contents = BytesOf(memory);
                break;
            case RomFormat::kIhex:
                contents = IntelHexOf(BytesOf(memory));
                break;
            case RomFormat::kMem:
                contents = ReadmemhOf(memory);
                break;
            case RomFormat::kCoe:
                contents = CoeOf(memory, title);
                break;
            case RomFormat::kMif:
                contents = MifOf(memory, title);
                break;
            default:
                break;  // the source formats and the listing are handled above
        }
        // One file per memory: with a split the suffixes are "_a", "_b" and so on, and without one
        // the single file's suffix is empty, leaving the user's file name as it was.
        files.push_back({memory.suffix, std::move(contents)});
    }
    return files;
}

std::string RomFileName(const std::string& fileName, const std::string& suffix) {
    const std::size_t slash = fileName.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // With the suffix "_a", "out/rom.mem" becomes "out/rom_a.mem". In "out.d/rom" the last dot
    // lies before the last component, so the suffix goes at the end: "out.d/rom_a".
    const std::size_t dot = fileName.rfind('.');
    // A dot that starts the last component (".rom") is part of the name, not an extension.
    if (dot == std::string::npos || dot <= base) return fileName + suffix;
    return fileName.substr(0, dot) + suffix + fileName.substr(dot);
}

}  // namespace hardware
