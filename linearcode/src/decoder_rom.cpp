// The generalised ROM build and the decoder read through its position field.
//
// The bench's algorithm searches, for every syndrome, all singles and then, only where no single
// matched, all ordered pairs, every match overwriting the last. Walking the patterns once in the
// colexicographic order of their positions and writing each into the entry its syndrome
// addresses gives the same tables: the highest single is written last; among the unordered pairs
// {p < q} of one syndrome the colexicographic order ends on the highest q and then the highest p,
// which is the ordered pair (j, k) = (q, p) the bench's loops meet last. Weight w skips the
// entries a lighter pattern holds, as the bench skips the pairs where a single matched.
#include "linearcode/decoder_rom.h"

#include <array>
#include <string>

#include "combinations.h"
#include "linearcode/code_error.h"
#include "linearcode/weight_distribution.h"

namespace linearcode {

DecoderRom BuildDecoderRom(const ParityCheckMatrix& matrix, int errors, int fieldBits) {
    const int n = matrix.length();
    if (errors < 0 || errors > n) {
        throw CodeError(std::to_string(errors) + " ROM tables are not in 0.." + std::to_string(n));
    }
    if (fieldBits < 1 || fieldBits > 8) {
        throw CodeError("a position field of " + std::to_string(fieldBits) +
                        " bits is not in 1..8");
    }
    const std::uint32_t count = matrix.syndromeCount();
    DecoderRom rom;
    rom.length = n;
    rom.fieldBits = fieldBits;
    rom.tables.resize(static_cast<std::size_t>(errors));
    for (std::vector<std::uint8_t>& table : rom.tables) table.assign(count, 0);

    // Singles and pairs, which every ROM of one or two tables is made of, run as plain loops over
    // the columns by position (column[p - 1]), in the order of the enumeration. Their entries show
    // which weight wrote them, positions being nonzero: a single has only table 0's entry.
    std::array<std::uint32_t, kMaxLength> column{};
    for (int p = 1; p <= n; ++p)
        column[static_cast<std::size_t>(p - 1)] = matrix.columnOfPosition(p);
    if (errors >= 1) {
        std::vector<std::uint8_t>& first = rom.tables[0];
        for (int p = 1; p <= n; ++p)
            first[column[static_cast<std::size_t>(p - 1)]] = static_cast<std::uint8_t>(p);
    }
    if (errors >= 2) {
        std::vector<std::uint8_t>& first = rom.tables[0];
        std::vector<std::uint8_t>& second = rom.tables[1];
        for (int q = 2; q <= n; ++q) {
            for (int p = 1; p < q; ++p) {
                const std::uint32_t s = column[static_cast<std::size_t>(q - 1)] ^
                                        column[static_cast<std::size_t>(p - 1)];
                if (first[s] != 0 && second[s] == 0) continue;  // a single's
                first[s] = static_cast<std::uint8_t>(q);
                second[s] = static_cast<std::uint8_t>(p);
            }
        }
    }
    if (errors <= 2) return rom;

    std::vector<std::uint8_t> weightOf(count);  // the weight that wrote entry s, 0 for none
    std::uint32_t written = 0;
    for (std::uint32_t s = 0; s < count; ++s) {
        if (rom.tables[0][s] == 0) continue;
        weightOf[s] = rom.tables[1][s] == 0 ? 1 : 2;
        ++written;
    }
    for (int w = 3; w <= errors && written < count; ++w) {
        // Element e of a subset is position e + 1.
        ForEachCombination(n, w, [&](const std::vector<int>& elements) {
            std::uint32_t s = 0;
            for (const int e : elements) s ^= column[static_cast<std::size_t>(e)];
            if (weightOf[s] != 0 && weightOf[s] < w) return;
            if (weightOf[s] == 0) ++written;
            weightOf[s] = static_cast<std::uint8_t>(w);
            // Table j takes the (j+1)-th highest position.
            for (int j = 0; j < w; ++j) {
                rom.tables[static_cast<std::size_t>(j)][s] =
                    static_cast<std::uint8_t>(elements[static_cast<std::size_t>(w - 1 - j)] + 1);
            }
        });
    }
    return rom;
}

DecoderRom BuildDecoderRom(const ParityCheckMatrix& matrix, int errors) {
    return BuildDecoderRom(matrix, errors, FieldBitsFor(matrix.length()));
}

DecoderRom BuildDecoderRom(const LinearCode& code) {
    return BuildDecoderRom(code.matrix(), CorrectableErrors(code), code.romFieldBits());
}

TableDecoder DecoderOfRom(const ParityCheckMatrix& matrix, const DecoderRom& rom) {
    const int n = matrix.length();
    if (rom.length != n) {
        throw CodeError("a ROM for " + std::to_string(rom.length) + " positions read with " +
                        std::to_string(n));
    }
    if (rom.fieldBits < 1 || rom.fieldBits > 8) {
        throw CodeError("a position field of " + std::to_string(rom.fieldBits) +
                        " bits is not in 1..8");
    }
    for (const auto& table : rom.tables) {
        if (table.size() != matrix.syndromeCount()) {
            throw CodeError("a ROM table of " + std::to_string(table.size()) + " entries for " +
                            std::to_string(matrix.syndromeCount()) + " syndromes");
        }
    }
    // A code of n <= 128 builds its 2^r entries as 16-byte masks.
    const auto entryOf = [&]<class Entry>(std::uint32_t s, Entry entry) {
        if (s == 0) return entry;  // a zero syndrome leaves the block alone
        int toggled = 0;
        for (const auto& table : rom.tables) {
            const int position = rom.PositionOfEntry(table[s]);
            if (position == 0) continue;
            if (position > n) {
                throw CodeError("ROM entry " + std::to_string(s) + " reads position " +
                                std::to_string(position) + " of " + std::to_string(n));
            }
            entry.toggle.flip(IndexOfPosition(n, position));
            ++toggled;
        }
        entry.report = toggled == 0 ? kFlagged : static_cast<std::uint8_t>(toggled);
        return entry;
    };
    if (n <= Word128::kBits) {
        return TableDecoder::FromNarrowFunction(
            matrix, [&](std::uint32_t s) { return entryOf(s, NarrowTableEntry{}); });
    }
    return TableDecoder::FromFunction(matrix,
                                      [&](std::uint32_t s) { return entryOf(s, TableEntry{}); });
}

}  // namespace linearcode
