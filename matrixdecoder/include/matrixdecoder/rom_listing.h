// The decoder ROM as assembler source: "DecROM_A:", 256 "db" lines of eight entries, "DecROM_B:",
// 256 more, "        end"; 515 lines, each ending in CR LF, 29,219 bytes whatever the tables.
// An entry is written as at least three upper-case hexadecimal digits and "h" ("000h".."020h").
#pragma once

#include <string>

#include "files/output_file.h"
#include "matrixdecoder/decoder_rom.h"

namespace matrixdecoder {

inline constexpr int kListingLines = 515;
inline constexpr std::size_t kListingBytes = 29219;

// The whole listing text.
std::string RomListingText(const DecoderRom& rom);

// Replaces the named file with the listing through files::ReplaceFile (see output_file.h), refusing
// the files in options.mustNotReplace, e.g. {matrixFile, "matrix file it is built from"}; the
// purpose named in refusals is "ROM listing file". Throws files::IoError.
void WriteRomListing(const std::string& fileName, const DecoderRom& rom,
                     const files::OutputOptions& options = {});

}  // namespace matrixdecoder
