// The partial result of one shard of an exhaustive sweep, as a JSON document, and the exact merge
// of a complete set of them.
//
// A sweep is a count over units of work (the brute force's 65536 high halves of the 2^32 blocks,
// or a C function's), cut into shards by shards/shard.h. Each shard writes what it counted
// (named exact counts, added when merged), the first few example blocks it found (kept in sweep
// order, the first `exampleLimit` of the union when merged) and what it was run on: `inputs`, the
// content digests (sha256:...) of the matrix, the code and the decoder, which every shard of a
// set must share, and `names`, the same as the user named them, for the report only. `tool` and
// `version` name the program that wrote it, and `schema`, when the program writes one, the
// version of its JSON layout: a set mixes none of them, since what a count means may change
// between programs and versions.
//
//   {"tool": "bchtool", "version": "1.0", "schema": 2, "partialResult": 2,
//    "sweep": "compare --brute-force",
//    "inputs": {"matrix": "sha256:...", ...}, "names": {"matrix": "m.txt", ...},
//    "shard": {"index": 2, "count": 4},
//    "units": {"total": 65536, "first": 16384, "end": 32768, "blocksEach": 65536},
//    "counts": {"noError.agree": 524288, ...},
//    "examples": {"limit": 10, "blocks": [{"order": 17, ...}, ...]}}
//
// MergePartialResults refuses a set with a shard missing or repeated, two shards of different
// sweeps (another sweep name, input digest, shard count, unit count or count names) or of
// different writers, and a shard whose units are not those of its index; the merge is shard 1/1
// of the same sweep, every unit run, in the same form (so it merges again, alone). What the counts
// of a sweep must satisfy is the sweep's own to check (bchtool's CheckAgreementSweep).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shards/shard.h"

namespace shards {

inline constexpr int kPartialResultFormat = 2;

// The version of the programs built with this library, written into every partial result.
std::string_view WriterVersion();

struct Example {
    std::uint64_t order = 0;         // its place in the sweep (the block), ascending
    nlohmann::ordered_json details;  // what the report prints of it
};

struct PartialResult {
    std::string tool = "bchtool";                        // the program that wrote it
    std::string version = std::string(WriterVersion());  // and its version
    std::optional<std::uint64_t> schema;                 // its JSON layout, if it names one
    std::string sweep;
    std::vector<std::pair<std::string, std::string>> inputs;  // compared, in this order
    std::vector<std::pair<std::string, std::string>> names;   // shown, never compared
    Shard shard;
    std::uint64_t totalUnits = 0;
    UnitRange units;
    std::uint64_t blocksPerUnit = 0;
    std::vector<std::pair<std::string, std::uint64_t>> counts;  // added
    std::size_t exampleLimit = 0;
    std::vector<Example> examples;  // at most exampleLimit, ascending order

    std::uint64_t blocks() const { return units.size() * blocksPerUnit; }
    bool complete() const { return units.first == 0 && units.end == totalUnits; }
    std::uint64_t count(std::string_view name) const;  // 0 when absent
};

// Adds an example, keeping the first exampleLimit by order.
void AddExample(PartialResult& result, Example example);

nlohmann::ordered_json ToJson(const PartialResult& result);

// Reads a document ToJson wrote (other keys ignored). Throws files::IoError naming the file and
// the key that is missing or malformed.
PartialResult ReadPartialResult(std::string_view text, const std::string& fileName);

// The results with the files they came from, for the refusals' messages. Throws files::IoError
// naming the files of a missing, repeated or mismatched shard.
PartialResult MergePartialResults(
    const std::vector<std::pair<std::string, PartialResult>>& results);

}  // namespace shards
