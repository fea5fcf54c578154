// The ROM build.
//
// The designer's algorithm searches, for every syndrome s, all 32 columns and then all 992
// ordered pairs (j, k), k != j, each match overwriting the previous one. The build below gets
// the same tables from the matrix directly: it visits the columns and the ordered pairs once, in
// that same order, writing each into the entry its value addresses, so the last writer of an
// entry is the algorithm's last match. A pair never overwrites an entry that a column holds,
// since the algorithm only searches pairs where no column matched.
#include "matrixdecoder/decoder_rom.h"

namespace matrixdecoder {

void BuildDecoderRom(const ParityMatrix& matrix, DecoderRom& rom) {
    std::array<std::uint16_t, kPositions + 1> column{};  // column[a], a = 1..32
    for (int a = 1; a <= kPositions; ++a) column[a] = matrix.column(a);

    rom = DecoderRom{};
    std::array<bool, kSyndromeCount> single{};
    for (int a = 1; a <= kPositions; ++a) {
        rom.decRomA[column[a]] = static_cast<std::uint8_t>(a);
        single[column[a]] = true;
    }
    for (int j = 1; j <= kPositions; ++j) {
        for (int k = 1; k <= kPositions; ++k) {
            const auto s = static_cast<std::uint16_t>(column[j] ^ column[k]);
            if (k == j || single[s]) continue;
            rom.decRomA[s] = static_cast<std::uint8_t>(j);
            rom.decRomB[s] = static_cast<std::uint8_t>(k);
        }
    }
}

}  // namespace matrixdecoder
