// Shards of a sweep: how I/N cuts the units, the partial-result document read back, and the merge
// of a set, which adds exactly and refuses every set that is not one whole sweep.
#include "shards/partial_result.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "files/io_error.h"

namespace shards {
namespace {

TEST(Shard, ParsesIOfNAndRefusesEverythingElse) {
    EXPECT_EQ(ParseShard("3/8"), (Shard{3, 8}));
    EXPECT_EQ(ParseShard("1/1"), (Shard{1, 1}));
    for (const char* bad : {"0/4", "5/4", "4", "1/0", "/4", "1/", "a/4", "+1/4", "1/4x", "-1/4"})
        EXPECT_THROW(ParseShard(bad), std::invalid_argument) << bad;
}

TEST(Shard, TheShardsOfASweepRunEveryUnitOnceInOrder) {
    for (const std::uint64_t units : {1u, 7u, 16u, 65536u}) {
        for (const std::uint64_t count : {1u, 2u, 3u, 7u}) {
            if (count > units) {
                EXPECT_THROW(UnitsOfShard({1, count}, units), std::invalid_argument);
                continue;
            }
            std::uint64_t next = 0;
            for (std::uint64_t index = 1; index <= count; ++index) {
                const UnitRange range = UnitsOfShard({index, count}, units);
                EXPECT_EQ(range.first, next) << units << " " << index << "/" << count;
                EXPECT_GE(range.size(), units / count);
                EXPECT_LE(range.size(), units / count + 1);
                next = range.end;
            }
            EXPECT_EQ(next, units);
        }
    }
}

// Shard I/N of a sweep of 10 units of 100 blocks, counting "agree" and "disagree".
PartialResult ShardOf(std::uint64_t index, std::uint64_t count) {
    PartialResult result;
    result.sweep = "test sweep";
    result.inputs = {{"matrix", "sha256:aa"}, {"decoder", "sha256:bb"}};
    result.names = {{"matrix", "m" + std::to_string(index) + ".txt"}};
    result.shard = {index, count};
    result.totalUnits = 10;
    result.units = UnitsOfShard(result.shard, 10);
    result.blocksPerUnit = 100;
    result.counts = {{"agree", 90 * result.units.size()}, {"disagree", 10 * result.units.size()}};
    result.exampleLimit = 3;
    for (std::uint64_t unit = result.units.first; unit < result.units.end; ++unit)
        AddExample(result, {unit * 100 + 7, {{"block", unit}}});
    return result;
}

// Written as a file and read back, as merge reads it.
PartialResult RoundTrip(const PartialResult& result) {
    return ReadPartialResult(ToJson(result).dump(), "shard.json");
}

TEST(PartialResult, AMergedSetEqualsTheWholeSweepAndReadsBackAsWritten) {
    std::vector<std::pair<std::string, PartialResult>> set;
    for (const std::uint64_t index : {3u, 1u, 2u}) {
        set.emplace_back("s" + std::to_string(index), RoundTrip(ShardOf(index, 3)));
    }
    const PartialResult merged = MergePartialResults(set);
    PartialResult whole = ShardOf(1, 1);
    whole.names = merged.names;  // the names are the first file's, never compared
    EXPECT_EQ(ToJson(merged), ToJson(whole));
    EXPECT_TRUE(merged.complete());
    EXPECT_EQ(merged.blocks(), 1000u);
    ASSERT_EQ(merged.examples.size(), 3u);
    EXPECT_EQ(merged.examples[2].order, 207u);
    EXPECT_EQ(ToJson(RoundTrip(merged)), ToJson(merged));
    EXPECT_EQ(ToJson(MergePartialResults({{"all", merged}})), ToJson(merged));
}

TEST(PartialResult, MergeRefusesASetThatIsNotOneWholeSweep) {
    const auto refuses = [](std::vector<std::pair<std::string, PartialResult>> set,
                            const std::string& says) {
        try {
            MergePartialResults(set);
            ADD_FAILURE() << says;
        } catch (const files::IoError& e) {
            EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
        }
    };
    refuses({}, "no partial results");
    refuses({{"a", ShardOf(1, 3)}, {"c", ShardOf(3, 3)}}, "1 of 3 shards missing: 2/3");
    refuses({{"a", ShardOf(1, 2)}, {"b", ShardOf(2, 2)}, {"b2", ShardOf(2, 2)}},
            "\"b\" and \"b2\" are both shard 2/2");
    PartialResult otherMatrix = ShardOf(2, 2);
    otherMatrix.inputs[0].second = "sha256:cc";
    refuses({{"a", ShardOf(1, 2)}, {"b", otherMatrix}},
            "their matrix differs (sha256:aa and sha256:cc)");
    PartialResult otherSweep = ShardOf(2, 2);
    otherSweep.sweep = "another sweep";
    refuses({{"a", ShardOf(1, 2)}, {"b", otherSweep}}, "not shards of one sweep");
    refuses({{"a", ShardOf(1, 2)}, {"b", ShardOf(2, 3)}, {"c", ShardOf(3, 3)}},
            "one is of 2 shards, the other of 3");
    PartialResult otherVersion = ShardOf(2, 2);
    otherVersion.version = "0.9";
    refuses({{"a", ShardOf(1, 2)}, {"b", otherVersion}}, "one was written by bchtool " +
                                                             std::string(WriterVersion()) +
                                                             ", the other by bchtool 0.9");
    PartialResult otherSchema = ShardOf(2, 2);
    otherSchema.schema = 3;
    refuses({{"a", ShardOf(1, 2)}, {"b", otherSchema}}, "one has no schema, the other schema 3");
    PartialResult otherCounts = ShardOf(2, 2);
    otherCounts.counts.pop_back();
    refuses({{"a", ShardOf(1, 2)}, {"b", otherCounts}}, "they count different things");
}

TEST(PartialResult, AMalformedDocumentIsRefusedWithItsFileAndKey) {
    nlohmann::ordered_json units = ToJson(ShardOf(2, 3));
    units["units"]["first"] = 0;
    nlohmann::ordered_json count = ToJson(ShardOf(2, 3));
    count["counts"]["agree"] = -4;
    nlohmann::ordered_json noShard = ToJson(ShardOf(2, 3));
    noShard.erase("shard");
    nlohmann::ordered_json older = ToJson(ShardOf(2, 3));
    older["partialResult"] = 1;
    const std::pair<std::string, std::string> cases[] = {
        {"{", "is not JSON"},
        {units.dump(), "its units are not those of shard 2/3"},
        {count.dump(), "\"counts.agree\" is not a count"},
        {noShard.dump(), "it has no \"shard\""},
        {older.dump(), "its format is 1, and this merge reads format 2 only"},
    };
    for (const auto& [text, says] : cases) {
        try {
            ReadPartialResult(text, "p.json");
            ADD_FAILURE() << says;
        } catch (const files::IoError& e) {
            EXPECT_NE(std::string(e.what()).find("p.json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace shards
