// The decoder ROM in the files hardware tools read: EPROM programmers (raw binary, Intel HEX),
// FPGA flows (Verilog $readmemh, Xilinx COE, Intel MIF, a VHDL package) and firmware (a C
// header), beside the assembler listing itself.
//
// Call RomFiles(rom, {format, layout, split}) for the files' contents in memory; the caller
// writes them, each under RomFileName(out, file.suffix). Entries are the ROM's bytes as they are
// (positions 1..32, 0 for none), not cut to the decoder's five-bit position field.
//
// The ROM of any code (linearcode/decoder_rom.h: t tables of 2^r entries, positions 1..n) goes
// through the same writers: each entry one byte, which holds any position of the core's codes
// (n <= 128), whatever width of it the decoder reads. The tables are DecROM_A, DecROM_B,
// DecROM_C, ..., split into files _a, _b, _c, ...; one memory holds table j at j * 2^r. Intel
// HEX beyond 64 KiB gets extended linear address records. The bench's ROM is the case t = 2,
// r = 11, the only shape that the 4kx8 and 2kx16 layouts and the asm listing are made for.
//
// Layouts, for the memories the ROM is built into:
//   - 2x2kx8 (default): DecROM_A and DecROM_B, two 2048 x 8 tables. A format that holds one
//     memory puts A at 0..2047 and B at 2048..4095, or with `split` writes one file per table;
//   - 4kx8: one 4096 x 8 table, address bit 11 selecting the table (0 A, 1 B): the same bytes as
//     the default in one memory;
//   - 2kx16: one 2048 x 16 table, A[s] in the high byte and B[s] in the low byte of word s; the
//     byte formats (bin, ihex) store each word high byte first.
//
// Text formats end every line with LF, except asm, which is the window's listing byte for byte
// (CR LF). A layout or split that a format cannot express is refused with RomFormatError, as are
// unknown names.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "linearcode/decoder_rom.h"
#include "linearcode/linear_code.h"
#include "matrixdecoder/decoder_rom.h"

namespace hardware {

enum class RomFormat { kBin, kIhex, kMem, kCoe, kMif, kVhdl, kC, kAsm };
enum class RomLayout { kTwoTables, kOneTable4K, kWords2K };

// A format or layout name that is not known, or a combination a format cannot express; the
// message says why and, for unknown names, lists the known ones.
class RomFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// "bin", "ihex", "mem", "coe", "mif", "vhdl", "c", "asm".
RomFormat RomFormatNamed(std::string_view name);
std::string_view NameOf(RomFormat format);
// "2x2kx8", "4kx8", "2kx16".
RomLayout RomLayoutNamed(std::string_view name);
std::string_view NameOf(RomLayout layout);

// The known names joined by ", ", for help texts.
std::string RomFormatNames();
std::string RomLayoutNames();

struct RomFormatOptions {
    RomFormat format = RomFormat::kBin;
    RomLayout layout = RomLayout::kTwoTables;
    bool split = false;  // one file per table (2x2kx8 only; bin, ihex, mem, coe, mif)
};

struct RomFile {
    std::string suffix;  // "" for the one file, "_a" / "_b" for split tables
    std::string contents;
};

// The file or files of the ROM in the chosen form. Throws RomFormatError on a combination the
// format cannot express.
std::vector<RomFile> RomFiles(const matrixdecoder::DecoderRom& rom,
                              const RomFormatOptions& options);

// What the files' comments call the code: "the (32,21) BCH code" for a code with the bench's
// matrix, whatever its name, else "the (n,k) code NAME".
std::string CodeTitle(const linearcode::LinearCode& code);

// Throws RomFormatError when the options cannot express a ROM of `tables` tables of 2^checks
// entries: no tables (a code that corrects no error), or a layout or the listing made for the
// bench's two tables of 2048 entries.
void CheckRomShape(const RomFormatOptions& options, int tables, int checks,
                   std::string_view codeTitle);

// The ROM of any code, its comments naming the code by codeTitle. The bench's ROM, with the
// bench's title, gives RomFiles(matrixdecoder::DecoderRom) byte for byte. Throws RomFormatError
// as CheckRomShape does.
std::vector<RomFile> RomFiles(const linearcode::DecoderRom& rom, const RomFormatOptions& options,
                              std::string_view codeTitle);

// The suffix of table j's file when the tables are split: "_a", "_b", ...
std::string RomTableSuffix(int table);

// The name of a file with a suffix: the suffix goes before the last extension of the name's last
// component ("out/rom.mem" + "_a" is "out/rom_a.mem"), or at the end when there is none.
std::string RomFileName(const std::string& fileName, const std::string& suffix);

}  // namespace hardware
