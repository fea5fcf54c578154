// The decoder ROM as assembler source, written through the bench's one output writer.
#include "matrixdecoder/rom_listing.h"

#include <cstdio>

#include "blockcode/bit_strings.h"

namespace matrixdecoder {
namespace {

constexpr int kEntriesPerLine = 8;
constexpr char kLineEnd[] = "\r\n";
constexpr char kLinePrefix[] = "        db      ";  // 8 spaces, "db", 6 spaces

void AppendTable(std::string& text, const char* label,
                 const std::array<std::uint8_t, kSyndromeCount>& table) {
    text += label;
    text += kLineEnd;
    for (int line = 0; line < kSyndromeCount / kEntriesPerLine; ++line) {
        text += kLinePrefix;
        for (int e = 0; e < kEntriesPerLine; ++e) {
            text += blockcode::HexDigits(table[line * kEntriesPerLine + e], 3);
            text += "h,";
        }
        text.pop_back();  // no comma after the last entry
        text += kLineEnd;
    }
}

}  // namespace

std::string RomListingText(const DecoderRom& rom) {
    std::string text;
    text.reserve(kListingBytes);
    AppendTable(text, "DecROM_A:", rom.decRomA);
    AppendTable(text, "DecROM_B:", rom.decRomB);
    text += "        end";
    text += kLineEnd;
    return text;
}

void WriteRomListing(const std::string& fileName, const DecoderRom& rom,
                     const files::OutputOptions& options) {
    files::OutputOptions listing = options;
    listing.purpose = "ROM listing file";
    files::ReplaceFile(fileName, RomListingText(rom), listing);
}

}  // namespace matrixdecoder
