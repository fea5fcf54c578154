// The decoder ROM read back from the files hardware tools take: the image a user burnt, dumped
// from a board or handed to an FPGA flow, in any of the formats bchtool writes
// (hardware/rom_formats.h), so that the decoder it makes can be judged.
//
//   const linearcode::DecoderRom rom = ReadRomImage({{"rom.hex", text}}, RomFormat::kIhex,
//                                                   RomLayout::kTwoTables, BenchRomShape());
//
// Each memory reader follows its format's description and takes its common variants, beyond
// the one form the writers use:
//   - bin: the bytes themselves, a 16-bit word high byte first;
//   - ihex: Intel HEX records of any length, upper- or lower-case digits, extended segment (02)
//     and extended linear (04) address records, start address records (03, 05) passed over;
//   - mem: $readmemh text: hexadecimal words separated by white space, "_" inside a number,
//     "//" and "/* */" comments, "@ADDRESS" (in words, hexadecimal) setting where the next word
//     goes;
//   - coe: "keyword = value;" statements, lines starting with ";" comments, the radix 2, 10 or 16
//     and the vector's values separated by commas or white space;
//   - mif: WIDTH, DEPTH, ADDRESS_RADIX and DATA_RADIX (BIN, OCT, DEC, UNS, HEX), then CONTENT
//     BEGIN ... END; with "address : value;", "address : value value ...;" (consecutive
//     addresses) and "[first..last] : value;" ranges, "--" and "% ... %" comments;
//   - vhdl, c and asm: in the form bchtool and the window write them (the package's x"HH"
//     constants, the header's arrays, the listing's "db" lines).
//
// Every entry of the memory must be given exactly once: a file of the wrong size, an address
// given twice or left out, a word wider than the memory's entries, a checksum that does not
// hold or a record, digit or statement the format does not know is refused with RomImageError,
// whose message names the file and, where the fault is on one, its line. Nothing is filled in
// with zeros. Entries are then taken as the hardware reads them, through the decoder's position
// field (the bench's low five bits, so a stored 020h is legitimate and reads as 0); an entry
// whose field names a position beyond the code's length is refused, as no decoder could toggle
// it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/io_error.h"
#include "hardware/rom_formats.h"
#include "linearcode/decoder_rom.h"

namespace hardware {

// A ROM image that does not hold the ROM asked for. The message starts with the file's name
// and, for a fault on one line, "line N: ".
class RomImageError : public files::IoError {
public:
    RomImageError(const std::string& fileName, std::uint64_t line, const std::string& reason);
};

// The ROM an image must hold: t tables of 2^r entries for a code of n positions, whose decoder
// reads the low fieldBits bits of each entry.
struct RomShape {
    int tables = 2;
    int checks = 11;
    int length = 32;
    int fieldBits = 5;
};

// The bench's ROM: two tables of 2048 entries, positions 1..32, a five-bit field.
RomShape BenchRomShape();

// The most bytes a file of the ROM's image may have, in any format and layout: 256 for each
// entry (its longest form in any format with a comment beside it) and 16 MiB more for comments.
// A reader refuses a larger file before reading it, and a stream once it passes the bound.
std::uint64_t MaxRomImageBytes(const RomShape& shape);

struct RomImageFile {
    std::string name;  // in messages
    std::string contents;
};

// The ROM in `files`: one file holding every table, or a split pair (2x2kx8, two tables), the
// file of DecROM_A and then that of DecROM_B. Throws RomFormatError for what the format or the
// layout cannot hold (as CheckRomShape does), RomImageError for a file that is not that ROM.
linearcode::DecoderRom ReadRomImage(const std::vector<RomImageFile>& files, RomFormat format,
                                    RomLayout layout, const RomShape& shape);

// The syndromes whose entries name different positions in the two ROMs, read through each ROM's
// field (the positions as a set per syndrome, whichever table holds them): the syndromes their
// decoders decode apart. ROMs of the same shape.
std::size_t SyndromesDecodedApart(const linearcode::DecoderRom& a, const linearcode::DecoderRom& b);

// An image that seems read in the wrong layout: read in `given` it decodes most syndromes apart
// from the ROM expected of it (the one its matrix builds), read in `better` far fewer.
struct LayoutHint {
    RomLayout given = RomLayout::kTwoTables;
    RomLayout better = RomLayout::kTwoTables;
    std::size_t givenApart = 0;
    std::size_t betterApart = 0;
    std::size_t syndromes = 0;
};

// `read` is ReadRomImage(files, format, given, shape). When it decodes more than half the
// syndromes apart from `expected` and the files read in another layout decode at most a quarter
// as many apart, that layout (the best of them); else none. A layout that cannot read the files
// is passed over. Throws nothing of the readers.
std::optional<LayoutHint> BetterLayoutOf(const std::vector<RomImageFile>& files, RomFormat format,
                                         RomLayout given, const RomShape& shape,
                                         const linearcode::DecoderRom& read,
                                         const linearcode::DecoderRom& expected);

// "read as 2x2kx8 the image decodes 2047 of 2048 syndromes unlike the ROM built from m.txt, read
// as 2kx16 none: was it written with --layout 2kx16?" after the caller's "Layout: ".
std::string LayoutHintText(const LayoutHint& hint, const std::string& expectedFrom);

// The format a file's extension names: .bin, .rom; .hex, .ihex, .ihx; .mem; .coe; .mif;
// .vhd, .vhdl; .c, .h; .asm, .lst. None for another or no extension.
std::optional<RomFormat> RomFormatOfFileName(std::string_view fileName);

// ---- the memory readers ----

// One memory read from a file: its words by address, and the line each came from (0 in a
// binary file, which has none).
struct MemoryImage {
    std::vector<std::uint32_t> words;
    std::vector<std::uint32_t> lines;
};

// What a reader is to find: `depth` words of `width` bits (8 or 16 for the byte formats), the
// memory named by `name` in messages ("DecROM_A (2048 x 8)").
struct MemoryShape {
    std::size_t depth = 0;
    int width = 8;
    std::string name;
};

MemoryImage ReadBinaryMemory(std::string_view bytes, const std::string& fileName,
                             const MemoryShape& shape);
MemoryImage ReadIntelHexMemory(std::string_view text, const std::string& fileName,
                               const MemoryShape& shape);
MemoryImage ReadReadmemhMemory(std::string_view text, const std::string& fileName,
                               const MemoryShape& shape);
MemoryImage ReadCoeMemory(std::string_view text, const std::string& fileName,
                          const MemoryShape& shape);
MemoryImage ReadMifMemory(std::string_view text, const std::string& fileName,
                          const MemoryShape& shape);

}  // namespace hardware
