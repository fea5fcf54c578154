// The refusal of a computation above its memory limit.
#include "analysis/memory_budget.h"

#include <cstdio>

namespace analysis {
namespace {

// Each amount appears both exactly and rounded, since two close amounts can round to the same
// text.
std::string MessageOf(std::string_view what, std::uint64_t bytesNeeded, std::uint64_t limit) {
    return std::string(what) + " needs " + std::to_string(bytesNeeded) + " bytes (" +
           ReadableBytes(bytesNeeded) + ") of tables, above the limit of " + std::to_string(limit) +
           " bytes (" + ReadableBytes(limit) + ")";
}

}  // namespace

MemoryLimitError::MemoryLimitError(std::string_view what, std::uint64_t bytesNeeded,
                                   std::uint64_t limit)
    : std::runtime_error(MessageOf(what, bytesNeeded, limit)),
      bytesNeeded_(bytesNeeded),
      limit_(limit) {}

// A need equal to the limit passes; only a larger one throws.
void CheckMemoryBudget(std::string_view what, std::uint64_t bytes, std::uint64_t limit) {
    if (bytes > limit) throw MemoryLimitError(what, bytes, limit);
}

std::string ReadableBytes(std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    // Converted before dividing, so the fraction is kept: 1536 bytes gives 1.5 KiB.
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // Even 2^64 - 1 bytes ends at 16.0 EiB, the last entry, so the index stays inside kUnits.
    while (value >= 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    // Rounding follows the choice of unit, so 1048575 bytes reads 1024.0 KiB.
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

}  // namespace analysis
