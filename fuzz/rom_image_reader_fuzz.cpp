// Fuzzing of the ROM image readers: on any text each reader either gives a whole memory of the
// shape asked for, every word within its width, or refuses the file with RomImageError; no other
// exception, no crash. The first byte picks the format, the second the memory's shape.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hardware/rom_formats.h"
#include "hardware/rom_images.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned format = data[0] % 8;
    const unsigned shapeByte = data[1];
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    try {
        if (format < 5) {
            using Reader = hardware::MemoryImage (*)(std::string_view, const std::string&,
                                                     const hardware::MemoryShape&);
            constexpr Reader kReaders[] = {hardware::ReadBinaryMemory, hardware::ReadIntelHexMemory,
                                           hardware::ReadReadmemhMemory, hardware::ReadCoeMemory,
                                           hardware::ReadMifMemory};
            const hardware::MemoryShape shape{1 + (shapeByte & 0x3F), shapeByte & 0x40 ? 16 : 8,
                                              "M"};
            const hardware::MemoryImage image = kReaders[format](text, "f", shape);
            Require(image.words.size() == shape.depth && image.lines.size() == shape.depth);
            for (const std::uint32_t word : image.words) Require(word >> shape.width == 0);
            return 0;
        }
        // The source formats and the listing, through the whole ROM: a small code's two tables
        // of 8 entries, or the bench's for the listing.
        const hardware::RomFormat romFormat = format == 5   ? hardware::RomFormat::kVhdl
                                              : format == 6 ? hardware::RomFormat::kC
                                                            : hardware::RomFormat::kAsm;
        const hardware::RomShape shape = romFormat == hardware::RomFormat::kAsm
                                             ? hardware::BenchRomShape()
                                             : hardware::RomShape{2, 3, 7, 3};
        const linearcode::DecoderRom rom = hardware::ReadRomImage(
            {{"f", text}}, romFormat, hardware::RomLayout::kTwoTables, shape);
        Require(rom.tables.size() == 2);
        for (const auto& table : rom.tables) {
            Require(table.size() == std::size_t{1} << shape.checks);
            for (const std::uint8_t entry : table)
                Require(rom.PositionOfEntry(entry) <= shape.length);
        }
    } catch (const hardware::RomImageError&) {
    }
    return 0;
}
