// The table's construction, its comparison, and the bounded-distance builder.
#include "linearcode/table_decoder.h"

#include <algorithm>
#include <utility>

#include "combinations.h"
#include "linearcode/code_error.h"
#include "linearcode/weight_distribution.h"
#include "toggle_pool.h"

namespace linearcode {

TableDecoder::TableDecoder(const ParityCheckMatrix& matrix, std::vector<Word> toggles,
                           std::vector<std::uint32_t> entries)
    : matrix_(matrix),
      syndromes_(matrix),
      toggles_(std::move(toggles)),
      entries_(std::move(entries)) {
    if (matrix.length() > Word128::kBits) return;
    narrowToggles_.reserve(toggles_.size());
    for (const Word& toggle : toggles_) narrowToggles_.emplace_back(toggle);
}

TableDecoder TableDecoder::FromFunction(const ParityCheckMatrix& matrix,
                                        const std::function<TableEntry(std::uint32_t)>& entryOf) {
    std::vector<std::uint32_t> entries(matrix.syndromeCount());
    if (matrix.length() <= Word128::kBits) {
        return FromNarrowFunction(matrix, [&](std::uint32_t s) {
            const TableEntry entry = entryOf(s);
            return NarrowTableEntry{Word128(entry.toggle), entry.report};
        });
    }
    TogglePool<Word> pool;
    for (std::uint32_t s = 0; s < matrix.syndromeCount(); ++s) {
        const TableEntry entry = entryOf(s);
        entries[s] = Pack(pool.IndexOf(entry.toggle), entry.report);
    }
    return {matrix, pool.Release(), std::move(entries)};
}

TableDecoder TableDecoder::FromNarrowFunction(
    const ParityCheckMatrix& matrix,
    const std::function<NarrowTableEntry(std::uint32_t)>& entryOf) {
    // The masks pooled as 16-byte words, widened once at the end.
    std::vector<std::uint32_t> entries(matrix.syndromeCount());
    TogglePool<Word128> pool;
    for (std::uint32_t s = 0; s < matrix.syndromeCount(); ++s) {
        const NarrowTableEntry entry = entryOf(s);
        entries[s] = Pack(pool.IndexOf(entry.toggle), entry.report);
    }
    const std::vector<Word128> narrow = pool.Release();
    std::vector<Word> toggles(narrow.begin(), narrow.end());
    return {matrix, std::move(toggles), std::move(entries)};
}

bool operator==(const TableDecoder& a, const TableDecoder& b) {
    return a.matrix_ == b.matrix_ && !FirstDifference(a, b).has_value();
}

std::optional<std::uint32_t> FirstDifference(const TableDecoder& a, const TableDecoder& b) {
    const std::uint32_t count = std::min(a.syndromeCount(), b.syndromeCount());
    for (std::uint32_t s = 0; s < count; ++s) {
        if (a.report(s) != b.report(s) || a.toggle(s) != b.toggle(s)) return s;
    }
    if (a.syndromeCount() != b.syndromeCount()) return count;
    return std::nullopt;
}

TableDecoder BuildBoundedDistanceDecoder(const ParityCheckMatrix& matrix, int errors) {
    const int n = matrix.length();
    if (errors < 0 || errors > n) {
        throw CodeError(std::to_string(errors) + " errors to correct are not in 0.." +
                        std::to_string(n));
    }
    const std::uint32_t count = matrix.syndromeCount();
    constexpr std::uint8_t kUnreached = 0xFF;
    // weightOf[s]: the least weight of a pattern with syndrome s found so far.
    std::vector<std::uint8_t> weightOf(count, kUnreached);
    std::vector<std::uint32_t> entries(count, TableDecoder::Pack(0, kFlagged));
    std::vector<Word> toggles = {Word{}};
    weightOf[0] = 0;
    entries[0] = TableDecoder::Pack(0, 0);
    std::uint32_t reached = 1;
    for (int w = 1; w <= errors && reached < count; ++w) {
        ForEachCombination(n, w, [&](const std::vector<int>& indices) {
            std::uint32_t s = 0;
            for (const int i : indices) s ^= matrix.column(i);
            if (weightOf[s] < w) return;  // a lighter pattern leads this coset
            if (weightOf[s] == w) {       // two leaders of the same weight: no unique correction
                entries[s] = TableDecoder::Pack(0, kFlagged);
                return;
            }
            Word mask;
            for (const int i : indices) mask.set(i);
            weightOf[s] = static_cast<std::uint8_t>(w);
            entries[s] = TableDecoder::Pack(static_cast<std::uint32_t>(toggles.size()),
                                            static_cast<std::uint8_t>(w));
            toggles.push_back(mask);
            ++reached;
        });
    }
    return {matrix, std::move(toggles), std::move(entries)};
}

TableDecoder BuildBoundedDistanceDecoder(const LinearCode& code, std::optional<int> errors) {
    return BuildBoundedDistanceDecoder(code.matrix(), errors ? *errors : CorrectableErrors(code));
}

}  // namespace linearcode
