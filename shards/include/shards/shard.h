// One shard of an exhaustive sweep: `--shard I/N` runs the I-th of N nearly equal, consecutive
// parts of the sweep's units of work (1 <= I <= N), so that N processes, on one machine or on a
// batch scheduler's job array, together run every unit exactly once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shards {

struct Shard {
    std::uint64_t index = 1;  // 1..count
    std::uint64_t count = 1;

    bool whole() const { return count == 1; }
    std::string text() const { return std::to_string(index) + "/" + std::to_string(count); }
    bool operator==(const Shard&) const = default;
};

// "3/8" -> {3, 8}. Throws std::invalid_argument with a message for people on anything else
// ("0/4", "5/4", "3", "1/0").
Shard ParseShard(std::string_view text);

// The units [first, end) of shard I/N of `units` units: units / N each, the first units % N
// shards one more, in order. Throws std::invalid_argument when N exceeds the units.
struct UnitRange {
    std::uint64_t first = 0;
    std::uint64_t end = 0;

    std::uint64_t size() const { return end - first; }
    bool operator==(const UnitRange&) const = default;
};
UnitRange UnitsOfShard(const Shard& shard, std::uint64_t units);

}  // namespace shards
