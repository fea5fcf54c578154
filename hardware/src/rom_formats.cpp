// Writers of the decoder ROM for hardware tools.
//
// Every format but the listing is written from one model: the memories the layout asks for, each
// a depth, a width (8 or 16 bits) and its words. The byte formats store a 16-bit word high byte
// first; the text formats write each word in two or four hexadecimal digits.
#include "hardware/rom_formats.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "blockcode/bit_strings.h"
#include "matrixdecoder/rom_listing.h"

namespace hardware {
namespace {

using matrixdecoder::DecoderRom;
using matrixdecoder::kSyndromeCount;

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

constexpr std::array<std::pair<std::string_view, RomLayout>, 3> kLayouts = {{
    {"2x2kx8", RomLayout::kTwoTables},
    {"4kx8", RomLayout::kOneTable4K},
    {"2kx16", RomLayout::kWords2K},
}};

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
    std::vector<std::uint16_t> words;
    std::string suffix;  // of its file, when the tables are split
};

Memory TableMemory(const std::string& name, const std::array<std::uint8_t, kSyndromeCount>& table,
                   const std::string& suffix) {
    Memory memory{name, name + ": 2048 x 8, address = syndrome", 8, {}, suffix};
    memory.words.assign(table.begin(), table.end());
    return memory;
}

// The memories of the layout: one per table when split (or when the format names two arrays),
// else one.
std::vector<Memory> MemoriesOf(const DecoderRom& rom, RomLayout layout, bool twoArrays) {
    switch (layout) {
        case RomLayout::kTwoTables:
            if (twoArrays) {
                return {TableMemory("DecROM_A", rom.decRomA, "_a"),
                        TableMemory("DecROM_B", rom.decRomB, "_b")};
            }
            [[fallthrough]];  // one memory of both tables: the same bytes as 4kx8
        case RomLayout::kOneTable4K: {
            Memory memory{"DecROM",
                          "DecROM: 4096 x 8, DecROM_A at 0..2047 and DecROM_B at 2048..4095 "
                          "(address bit 11 selects the table, bits 10..0 are the syndrome)",
                          8,
                          {},
                          ""};
            memory.words.assign(rom.decRomA.begin(), rom.decRomA.end());
            memory.words.insert(memory.words.end(), rom.decRomB.begin(), rom.decRomB.end());
            return {memory};
        }
        case RomLayout::kWords2K: {
            Memory memory{"DecROM",
                          "DecROM: 2048 x 16, address = syndrome, DecROM_A in bits 15..8 and "
                          "DecROM_B in bits 7..0",
                          16,
                          {},
                          ""};
            for (int s = 0; s < kSyndromeCount; ++s) {
                memory.words.push_back(
                    static_cast<std::uint16_t>(rom.decRomA[s] << 8 | rom.decRomB[s]));
            }
            return {memory};
        }
    }
    return {};
}

using blockcode::HexDigits;

std::string BytesOf(const Memory& memory) {
    std::string bytes;
    for (const std::uint16_t word : memory.words) {
        if (memory.width == 16) bytes += static_cast<char>(word >> 8);
        bytes += static_cast<char>(word & 0xFF);
    }
    return bytes;
}

// Intel HEX: records ":" count(1) address(2) type(1) data checksum(1), in hexadecimal; the
// checksum makes the sum of the record's bytes 0 modulo 256. The 4096 bytes need no extended
// address records.
std::string IntelHexOf(const std::string& bytes) {
    constexpr std::size_t kRecordBytes = 16;
    std::string text;
    for (std::size_t address = 0; address < bytes.size(); address += kRecordBytes) {
        const std::size_t count = std::min(kRecordBytes, bytes.size() - address);
        unsigned sum = static_cast<unsigned>(count + (address >> 8) + (address & 0xFF));
        text += ':';
        text += HexDigits(static_cast<unsigned>(count), 2);
        text += HexDigits(static_cast<unsigned>(address), 4);
        text += "00";
        for (std::size_t i = 0; i < count; ++i) {
            const auto byte = static_cast<std::uint8_t>(bytes[address + i]);
            text += HexDigits(byte, 2);
            sum += byte;
        }
        text += HexDigits((0x100 - (sum & 0xFF)) & 0xFF, 2) + "\n";
    }
    text += ":00000001FF\n";
    return text;
}

int DigitsOf(const Memory& memory) { return memory.width / 4; }

std::string ReadmemhOf(const Memory& memory) {
    std::string text;
    for (const std::uint16_t word : memory.words) text += HexDigits(word, DigitsOf(memory)) + "\n";
    return text;
}

std::string CoeOf(const Memory& memory) {
    std::string text = "; Decoder ROM of the (32,21) BCH code: " + memory.description + "\n";
    text += "memory_initialization_radix=16;\nmemory_initialization_vector=\n";
    for (std::size_t i = 0; i < memory.words.size(); ++i) {
        text += HexDigits(memory.words[i], DigitsOf(memory));
        text += i + 1 < memory.words.size() ? ",\n" : ";\n";
    }
    return text;
}

std::string MifOf(const Memory& memory) {
    std::string text = "-- Decoder ROM of the (32,21) BCH code: " + memory.description + "\n";
    text += "WIDTH=" + std::to_string(memory.width) + ";\n";
    text += "DEPTH=" + std::to_string(memory.words.size()) + ";\n";
    text += "ADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\nCONTENT BEGIN\n";
    for (std::size_t i = 0; i < memory.words.size(); ++i) {
        text += "    " + HexDigits(static_cast<unsigned>(i), 3) + " : " +
                HexDigits(memory.words[i], DigitsOf(memory)) + ";\n";
    }
    text += "END;\n";
    return text;
}

constexpr std::size_t kEntriesPerSourceLine = 8;

std::string VhdlOf(const std::vector<Memory>& memories) {
    std::string text =
        "-- Decoder ROM of the (32,21) BCH code, entries = positions 1..32 (0 for none).\n";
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
            if (i + 1 < memory.words.size()) {
                text += i % kEntriesPerSourceLine == kEntriesPerSourceLine - 1 ? ",\n" : ", ";
            }
        }
        text += ");\n";
    }
    text += "end package decoder_rom_pkg;\n";
    return text;
}

std::string COf(const std::vector<Memory>& memories) {
    std::string text =
        "/* Decoder ROM of the (32,21) BCH code, entries = positions 1..32 (0 for none).\n";
    for (const Memory& memory : memories) text += " * " + memory.description + "\n";
    text += " */\n#ifndef DECODER_ROM_H\n#define DECODER_ROM_H\n\n#include <stdint.h>\n\n";
    for (const Memory& memory : memories) {
        const std::string type = memory.width == 16 ? "uint16_t" : "uint8_t";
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

void RefuseWhatTheFormatCannotExpress(const RomFormatOptions& options) {
    const std::string format(NameOf(options.format));
    if (options.format == RomFormat::kAsm && options.layout != RomLayout::kTwoTables) {
        throw RomFormatError(
            "the asm listing has the 2x2kx8 layout only (DecROM_A and DecROM_B, "
            "2048 bytes each), not " +
            std::string(NameOf(options.layout)));
    }
    if (!options.split) return;
    if (options.format == RomFormat::kAsm || options.format == RomFormat::kVhdl ||
        options.format == RomFormat::kC) {
        throw RomFormatError("split tables: the " + format +
                             " format holds both tables in one file");
    }
    if (options.layout != RomLayout::kTwoTables) {
        throw RomFormatError("split tables apply to the 2x2kx8 layout only: " +
                             std::string(NameOf(options.layout)) + " is one table");
    }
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

std::vector<RomFile> RomFiles(const DecoderRom& rom, const RomFormatOptions& options) {
    RefuseWhatTheFormatCannotExpress(options);
    if (options.format == RomFormat::kAsm) return {{"", matrixdecoder::RomListingText(rom)}};

    const bool sourceArrays = options.format == RomFormat::kVhdl || options.format == RomFormat::kC;
    const std::vector<Memory> memories =
        MemoriesOf(rom, options.layout, options.split || sourceArrays);
    if (options.format == RomFormat::kVhdl) return {{"", VhdlOf(memories)}};
    if (options.format == RomFormat::kC) return {{"", COf(memories)}};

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
                contents = CoeOf(memory);
                break;
            case RomFormat::kMif:
                contents = MifOf(memory);
                break;
            default:
                break;  // the source formats and the listing are handled above
        }
        files.push_back({memory.suffix, std::move(contents)});
    }
    return files;
}

std::string RomFileName(const std::string& fileName, const std::string& suffix) {
    const std::size_t slash = fileName.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.rfind('.');
    // A dot that starts the last component (".rom") is part of the name, not an extension.
    if (dot == std::string::npos || dot <= base) return fileName + suffix;
    return fileName.substr(0, dot) + suffix + fileName.substr(dot);
}

}  // namespace hardware
