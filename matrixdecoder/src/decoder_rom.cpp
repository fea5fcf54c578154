// The bench's ROM as the core's: built by the core, and carried between the two forms.
#include "matrixdecoder/decoder_rom.h"

#include <algorithm>
#include <string>

#include "linearcode/code_error.h"

namespace matrixdecoder {

// Carries the two-table ROM between the fixed-size arrays used here and the core's vectors, and
// leaves building tables and forming the decoder to the core. Entries cross unmasked in both
// directions: a stored 32 stays 32, and the field width travels beside it in fieldBits.
linearcode::DecoderRom CoreRomOf(const DecoderRom& rom) {
    linearcode::DecoderRom core;
    core.length = kPositions;
    core.fieldBits = linearcode::kBenchFieldBits;
    core.tables = {{rom.decRomA.begin(), rom.decRomA.end()},
                   {rom.decRomB.begin(), rom.decRomB.end()}};
    return core;
}

DecoderRom BenchRomOf(const linearcode::DecoderRom& rom) {
    // Both sizes must be checked before copying, because the destination arrays are fixed and a
    // longer table would be written past their end.
    const bool benchShape =
        rom.tables.size() == 2 && std::ranges::all_of(rom.tables, [](const auto& table) {
            return table.size() == static_cast<std::size_t>(kSyndromeCount);
        });
    if (!benchShape) {
        throw linearcode::CodeError("a ROM of " + std::to_string(rom.tables.size()) +
                                    " tables is not the bench's two tables of " +
                                    std::to_string(kSyndromeCount) + " entries");
    }
    DecoderRom bench;
    std::ranges::copy(rom.tables[0], bench.decRomA.begin());
    std::ranges::copy(rom.tables[1], bench.decRomB.begin());
    return bench;
}

linearcode::TableDecoder TableDecoderOfRom(const ParityMatrix& matrix, const DecoderRom& rom) {
    return linearcode::DecoderOfRom(matrix.matrix(), CoreRomOf(rom));
}

void BuildDecoderRom(const ParityMatrix& matrix, DecoderRom& rom) {
    // The assignment comes last, so if the core or the shape check throws, rom keeps its previous
    // tables.
    rom = BenchRomOf(linearcode::BuildDecoderRom(matrix.matrix(), 2, linearcode::kBenchFieldBits));
}

}  // namespace matrixdecoder
