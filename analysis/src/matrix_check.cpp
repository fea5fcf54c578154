// Findings on a matrix: its rank and kernel, its columns, syndrome clashes and the ROM entries its
// position field cannot carry.
#include "analysis/matrix_check.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "analysis/bench_table_decoders.h"
#include "analysis/workers.h"
#include "linearcode/code_presets.h"
#include "linearcode/gf2.h"

namespace analysis {
namespace {

using linearcode::Word;

// The syndromes shared by several single or double errors, none of them at a zero or repeated
// column: singles from position n down, then the pairs (p, q), p from n down and q below it.
void FindClashes(const linearcode::ParityCheckMatrix& matrix, const linearcode::DecoderRom& rom,
                 MatrixCheck& check) {
    const int n = matrix.length();
    // Indexed by position from 1 to n, with element 0 unused. Bad columns are left out because
    // they clash by themselves: a zero column gives a pair the syndrome of its other error alone,
    // and two equal columns cancel to syndrome 0.
    std::vector<bool> bad(static_cast<std::size_t>(n) + 1, false);
    for (const int p : check.zeroColumns) bad[static_cast<std::size_t>(p)] = true;
    for (const MatrixCheck::ColumnGroup& group : check.repeatedColumns) {
        for (const int p : group.positions) bad[static_cast<std::size_t>(p)] = true;
    }
    const auto bit = [n](int position) {
        return Word::Bit(linearcode::IndexOfPosition(n, position));
    };
    // The ordered map makes the clashes come out by ascending syndrome, and within each the
    // singles precede the pairs because they are inserted first.
    std::map<std::uint32_t, std::vector<Word>> patternsOfSyndrome;
    for (int p = n; p >= 1; --p) {
        if (!bad[static_cast<std::size_t>(p)])
            patternsOfSyndrome[matrix.columnOfPosition(p)].push_back(bit(p));
    }
    for (int p = n; p >= 1; --p) {
        for (int q = p - 1; q >= 1; --q) {
            // Each pair lands in exactly one of the two counts, which therefore add up to n (n -
            // 1) / 2, or 496 for n = 32.
            if (bad[static_cast<std::size_t>(p)] || bad[static_cast<std::size_t>(q)]) {
                ++check.pairsWithBadColumns;
            } else {
                ++check.otherPairs;
                // A double error's syndrome is the XOR of its two columns, so columns 1, 2 and 3
                // make the pair of the first two clash with the third's single error.
                patternsOfSyndrome[matrix.columnOfPosition(p) ^ matrix.columnOfPosition(q)]
                    .push_back(bit(p) | bit(q));
            }
        }
    }
    for (auto& [syndrome, patterns] : patternsOfSyndrome) {
        if (patterns.size() < 2) continue;
        MatrixCheck::Clash clash{syndrome, std::move(patterns), {}};
        // The syndrome indexes each table directly, so every table must have an entry for each
        // syndrome the matrix can give.
        for (const std::vector<std::uint8_t>& table : rom.tables)
            clash.entries.push_back(table[syndrome]);
        check.clashes.push_back(std::move(clash));
    }
}

// The ROM's entries at the nonzero syndromes: how many of each table hold each value, and the
// syndromes whose entries hold bits beyond the position field, in the order of the syndromes.
struct ScannedEntries {
    // An entry is a byte, so 256 counters cover every value, including those the field cannot
    // hold.
    std::vector<std::array<std::uint64_t, 256>> byValue;  // [table][entry]
    std::vector<MatrixCheck::Entries> beyondTheField;
};

// Syndromes a worker takes at a time.
constexpr std::size_t kSyndromesPerChunk = std::size_t{1} << 10;

ScannedEntries ScanEntries(const linearcode::DecoderRom& rom, unsigned threads) {
    const std::size_t tables = rom.tables.size();
    // The first table's size stands for all of them; the others must be at least as long.
    const std::size_t syndromes = tables == 0 ? 0 : rom.tables.front().size();
    const std::size_t chunks = (syndromes + kSyndromesPerChunk - 1) / kSyndromesPerChunk;
    // A field of 5 bits gives the mask 31, so an entry of 33 leaves 32 beyond it.
    const unsigned field = (1u << rom.fieldBits) - 1;
    ScannedEntries scanned;
    scanned.byValue.assign(tables, {});
    // Each chunk has its own list, written only by the worker that took the chunk. This needs no
    // lock, and joining the lists in chunk order gives ascending syndromes whatever the number of
    // threads.
    std::vector<std::vector<MatrixCheck::Entries>> beyondOfChunk(chunks);
    std::atomic<std::size_t> nextChunk{0};
    std::mutex mutex;
    const auto work = [&] {
        // Counts are gathered privately and added to the shared ones once, under the lock, so the
        // workers do not contend on each entry.
        std::vector<std::array<std::uint64_t, 256>> byValue(tables);
        for (;;) {
            const std::size_t chunk = nextChunk.fetch_add(1);
            if (chunk >= chunks) break;
            const std::size_t end = std::min(syndromes, (chunk + 1) * kSyndromesPerChunk);
            // The lower bound of 1 skips syndrome 0, which belongs to the first chunk.
            for (std::size_t s = std::max<std::size_t>(1, chunk * kSyndromesPerChunk); s < end;
                 ++s) {
                unsigned beyond = 0;
                for (std::size_t j = 0; j < tables; ++j) {
                    const std::uint8_t entry = rom.tables[j][s];
                    ++byValue[j][entry];
                    beyond |= entry & ~field;
                }
                if (beyond == 0) continue;
                MatrixCheck::Entries& entries = beyondOfChunk[chunk].emplace_back();
                entries.syndrome = static_cast<std::uint32_t>(s);
                // Once one table's entry goes beyond the field, the entries of all tables are
                // recorded, in table order.
                for (std::size_t j = 0; j < tables; ++j)
                    entries.entries.push_back(rom.tables[j][s]);
            }
        }
        const std::lock_guard lock(mutex);
        for (std::size_t j = 0; j < tables; ++j) {
            for (std::size_t v = 0; v < 256; ++v) scanned.byValue[j][v] += byValue[j][v];
        }
    };
    // Zero threads count as one, and there are never more workers than chunks. An empty ROM has no
    // chunks, so work() runs here once and finds nothing to take.
    const auto workers =
        static_cast<unsigned>(std::min<std::size_t>(std::max(1u, threads), chunks));
    if (workers <= 1) {
        work();
    } else {
        // The work captures this function's locals by reference and the results are read next, so
        // the workers must have finished when this returns.
        RunWorkers(workers, work, {});
    }
    for (std::vector<MatrixCheck::Entries>& part : beyondOfChunk) {
        for (MatrixCheck::Entries& entries : part)
            scanned.beyondTheField.push_back(std::move(entries));
    }
    return scanned;
}

}  // namespace

MatrixCheck CheckCodeMatrix(const linearcode::LinearCode& code,
                            const linearcode::ParityCheckMatrix& matrix,
                            const linearcode::DecoderRom& rom, unsigned threads) {
    const int n = code.length();
    MatrixCheck check;
    check.checks = code.checkCount();
    check.rank = linearcode::Rank(matrix.rows());
    const linearcode::SyndromeTables syndromes(matrix);
    // Code words are sums of generator rows, so if every row has syndrome 0 the matrix accepts the
    // whole code; a failing row is reported by the position of its data bit.
    for (std::size_t j = 0; j < code.generator().size(); ++j) {
        if (syndromes.Of(code.generator()[j]) != 0)
            check.dataBitsNotInKernel.push_back(
                linearcode::PositionOfIndex(n, code.dataIndices()[j]));
    }
    std::ranges::sort(check.dataBitsNotInKernel, std::greater<>());

    // Positions are grouped by column value, each group from n down. A group at value 0 holds the
    // zero columns, and any other with several positions is a repeated column.
    std::map<std::uint32_t, std::vector<int>> positionsOfColumn;
    for (int position = n; position >= 1; --position)
        positionsOfColumn[matrix.columnOfPosition(position)].push_back(position);
    for (const auto& [column, positions] : positionsOfColumn) {
        if (column == 0) {
            check.zeroColumns = positions;
        } else if (positions.size() > 1) {
            check.repeatedColumns.push_back({column, positions});
        }
    }

    // With fewer than two tables the search is skipped, and this flag tells that apart from a
    // search that found no clashes. FindClashes reads the zero and repeated columns, so it has to
    // follow their grouping.
    check.pairsChecked = rom.tables.size() >= 2;
    if (check.pairsChecked) FindClashes(matrix, rom, check);

    check.fieldBits = rom.fieldBits;
    const ScannedEntries scanned = ScanEntries(rom, threads);
    for (int position = n; position >= 1; --position) {
        // Only positions that read back as 0 are reported. With a 5-bit field, 32 has no bit among
        // the low five.
        if (rom.PositionOfEntry(static_cast<std::uint8_t>(position)) != 0) continue;
        MatrixCheck::Unreadable unreadable{position, {}};
        // For each table, the number of nonzero syndromes whose entry is this very position, taken
        // from the scan's counts.
        for (const std::array<std::uint64_t, 256>& counts : scanned.byValue)
            unreadable.entries.push_back(
                static_cast<int>(counts[static_cast<std::size_t>(position)]));
        check.unreadable.push_back(std::move(unreadable));
    }
    check.entriesBeyondTheField = scanned.beyondTheField;
    return check;
}

MatrixCheck CheckMatrix(const DecoderPair& pair, unsigned threads) {
    // The bench's matrix as the core's (column i the syndrome of CodeWord bit i, core index i)
    // and its ROM as the core's two tables read through the 5-bit field.
    static const linearcode::LinearCode kCode = linearcode::MakePreset("bch-32-21");
    linearcode::DecoderRom rom;
    rom.length = kPositions;
    rom.fieldBits = linearcode::kBenchFieldBits;
    // The order A, then B fixes the table index in every list of entries the check returns.
    rom.tables = {std::vector<std::uint8_t>(pair.rom.decRomA.begin(), pair.rom.decRomA.end()),
                  std::vector<std::uint8_t>(pair.rom.decRomB.begin(), pair.rom.decRomB.end())};
    // The decoder is a temporary that lives until the call ends; holding on to a reference to its
    // matrix beyond this expression could leave it dangling.
    return CheckCodeMatrix(kCode, TableDecoderOf(pair.underTest).matrix(), rom, threads);
}

}  // namespace analysis
