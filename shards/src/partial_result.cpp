// The partial-result document and the merge of a set of shards (see partial_result.h).
#include "shards/partial_result.h"

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

#include "files/io_error.h"

namespace shards {
namespace {

using json = nlohmann::ordered_json;  // read in the order written
using nlohmann::ordered_json;

// The reads of one document, each failure naming the file and the key.
class Reader {
public:
    explicit Reader(const std::string& fileName) : fileName_(fileName) {}

    [[noreturn]] void Fail(const std::string& reason) const {
        throw files::IoError(fileName_, "is not a partial result: " + reason);
    }

    const json& Member(const json& object, const std::string& key, const std::string& where) const {
        if (!object.is_object() || !object.contains(key)) Fail("it has no \"" + where + key + "\"");
        return object.at(key);
    }
    std::uint64_t Number(const json& object, const std::string& key,
                         const std::string& where = {}) const {
        const json& value = Member(object, key, where);
        if (!value.is_number_unsigned() &&
            !(value.is_number_integer() && value.get<std::int64_t>() >= 0))
            Fail("\"" + where + key + "\" is not a count");
        return value.get<std::uint64_t>();
    }
    std::string Text(const json& object, const std::string& key,
                     const std::string& where = {}) const {
        const json& value = Member(object, key, where);
        if (!value.is_string()) Fail("\"" + where + key + "\" is not a string");
        return value.get<std::string>();
    }
    std::vector<std::pair<std::string, std::string>> Texts(const json& object,
                                                           const std::string& key) const {
        const json& value = Member(object, key, "");
        if (!value.is_object()) Fail("\"" + key + "\" is not an object");
        std::vector<std::pair<std::string, std::string>> texts;
        for (const auto& [name, text] : value.items()) {
            if (!text.is_string()) Fail("\"" + key + "." + name + "\" is not a string");
            texts.emplace_back(name, text.get<std::string>());
        }
        return texts;
    }

private:
    const std::string& fileName_;
};

std::string Describe(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string text;
    for (const auto& [key, value] : pairs) text += (text.empty() ? "" : ", ") + key + " " + value;
    return text.empty() ? "none" : text;
}

// The first difference between two shards that makes them parts of different sweeps, or "".
std::string DifferenceOf(const PartialResult& a, const PartialResult& b) {
    if (a.sweep != b.sweep)
        return "one is of \"" + a.sweep + "\", the other of \"" + b.sweep + "\"";
    if (a.tool != b.tool || a.version != b.version) {
        return "one was written by " + a.tool + " " + a.version + ", the other by " + b.tool + " " +
               b.version;
    }
    if (a.schema != b.schema) {
        const auto text = [](const std::optional<std::uint64_t>& schema) {
            return schema ? "schema " + std::to_string(*schema) : std::string("no schema");
        };
        return "one has " + text(a.schema) + ", the other " + text(b.schema);
    }
    if (a.inputs != b.inputs) {
        for (const auto& input : a.inputs) {
            const auto other = std::ranges::find(b.inputs, input.first,
                                                 &std::pair<std::string, std::string>::first);
            if (other == b.inputs.end()) return "only one names a " + input.first;
            if (other->second != input.second) {
                return "their " + input.first + " differs (" + input.second + " and " +
                       other->second + ")";
            }
        }
        return "their inputs differ (" + Describe(a.inputs) + "; " + Describe(b.inputs) + ")";
    }
    if (a.shard.count != b.shard.count)
        return "one is of " + std::to_string(a.shard.count) + " shards, the other of " +
               std::to_string(b.shard.count);
    if (a.totalUnits != b.totalUnits || a.blocksPerUnit != b.blocksPerUnit)
        return "they cut the sweep into different units";
    if (a.exampleLimit != b.exampleLimit) return "they keep different numbers of examples";
    std::vector<std::string> namesA, namesB;
    for (const auto& c : a.counts) namesA.push_back(c.first);
    for (const auto& c : b.counts) namesB.push_back(c.first);
    if (namesA != namesB) return "they count different things";
    return {};
}

}  // namespace

std::string_view WriterVersion() { return SHARDS_WRITER_VERSION; }

std::uint64_t PartialResult::count(std::string_view name) const {
    for (const auto& [key, value] : counts) {
        if (key == name) return value;
    }
    return 0;
}

void AddExample(PartialResult& result, Example example) {
    auto& list = result.examples;
    if (list.size() == result.exampleLimit &&
        (list.empty() || example.order >= list.back().order)) {
        return;
    }
    const auto at = std::ranges::upper_bound(list, example.order, {}, &Example::order);
    list.insert(at, std::move(example));
    if (list.size() > result.exampleLimit) list.pop_back();
}

ordered_json ToJson(const PartialResult& result) {
    ordered_json inputs = ordered_json::object(), names = ordered_json::object(),
                 counts = ordered_json::object(), examples = ordered_json::array();
    for (const auto& [key, value] : result.inputs) inputs[key] = value;
    for (const auto& [key, value] : result.names) names[key] = value;
    for (const auto& [key, value] : result.counts) counts[key] = value;
    for (const Example& example : result.examples) {
        ordered_json entry{{"order", example.order}};
        entry.update(example.details);
        examples.push_back(std::move(entry));
    }
    ordered_json document{{"tool", result.tool}, {"version", result.version}};
    if (result.schema) document["schema"] = *result.schema;
    document.update(ordered_json{
        {"partialResult", kPartialResultFormat},
        {"sweep", result.sweep},
        {"inputs", std::move(inputs)},
        {"names", std::move(names)},
        {"shard", {{"index", result.shard.index}, {"count", result.shard.count}}},
        {"units",
         {{"total", result.totalUnits},
          {"first", result.units.first},
          {"end", result.units.end},
          {"blocksEach", result.blocksPerUnit}}},
        {"counts", std::move(counts)},
        {"examples", {{"limit", result.exampleLimit}, {"blocks", std::move(examples)}}}});
    return document;
}

PartialResult ReadPartialResult(std::string_view text, const std::string& fileName) {
    const Reader read(fileName);
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        read.Fail(std::string("it is not JSON (") + e.what() + ")");
    }
    if (const std::uint64_t format = read.Number(document, "partialResult");
        format != kPartialResultFormat) {
        read.Fail("its format is " + std::to_string(format) + ", and this merge reads format " +
                  std::to_string(kPartialResultFormat) + " only (written by another version?)");
    }
    PartialResult result;
    result.tool = read.Text(document, "tool");
    result.version = read.Text(document, "version");
    if (document.contains("schema")) result.schema = read.Number(document, "schema");
    result.sweep = read.Text(document, "sweep");
    result.inputs = read.Texts(document, "inputs");
    result.names = read.Texts(document, "names");
    const json& shard = read.Member(document, "shard", "");
    result.shard = {read.Number(shard, "index", "shard."), read.Number(shard, "count", "shard.")};
    if (result.shard.count == 0 || result.shard.index == 0 ||
        result.shard.index > result.shard.count)
        read.Fail("its shard " + result.shard.text() + " is not one of 1/N .. N/N");
    const json& units = read.Member(document, "units", "");
    result.totalUnits = read.Number(units, "total", "units.");
    result.units = {read.Number(units, "first", "units."), read.Number(units, "end", "units.")};
    result.blocksPerUnit = read.Number(units, "blocksEach", "units.");
    try {
        if (!(UnitsOfShard(result.shard, result.totalUnits) == result.units))
            read.Fail("its units are not those of shard " + result.shard.text());
    } catch (const std::invalid_argument& e) {
        read.Fail(e.what());
    }
    const json& counts = read.Member(document, "counts", "");
    if (!counts.is_object()) read.Fail("\"counts\" is not an object");
    for (const auto& [name, value] : counts.items()) {
        result.counts.emplace_back(name, read.Number(counts, name, "counts."));
        static_cast<void>(value);
    }
    const json& examples = read.Member(document, "examples", "");
    result.exampleLimit = read.Number(examples, "limit", "examples.");
    const json& blocks = read.Member(examples, "blocks", "examples.");
    if (!blocks.is_array()) read.Fail("\"examples.blocks\" is not a list");
    for (const json& block : blocks) {
        Example example{read.Number(block, "order", "examples.blocks[]."), ordered_json::object()};
        for (const auto& [key, value] : block.items()) {
            if (key != "order") example.details[key] = value;
        }
        AddExample(result, std::move(example));
    }
    return result;
}

PartialResult MergePartialResults(
    const std::vector<std::pair<std::string, PartialResult>>& results) {
    if (results.empty()) throw files::IoError("", "no partial results to merge");
    const auto& [firstFile, first] = results.front();
    std::map<std::uint64_t, const std::string*> byIndex;
    for (const auto& [file, result] : results) {
        const std::string difference = DifferenceOf(first, result);
        if (!difference.empty()) {
            throw files::IoError("", "\"" + firstFile + "\" and \"" + file +
                                         "\" are not shards of one sweep: " + difference);
        }
        if (!(UnitsOfShard(result.shard, result.totalUnits) == result.units))
            throw files::IoError(file, "its units are not those of shard " + result.shard.text());
        const auto [at, inserted] = byIndex.emplace(result.shard.index, &file);
        if (!inserted) {
            throw files::IoError("", "\"" + *at->second + "\" and \"" + file +
                                         "\" are both shard " + result.shard.text());
        }
    }
    std::string missing;
    std::uint64_t missingCount = 0;
    for (std::uint64_t index = 1; index <= first.shard.count; ++index) {
        if (byIndex.contains(index)) continue;
        if (++missingCount <= 8) {
            missing += (missing.empty() ? "" : ", ") + Shard{index, first.shard.count}.text();
        }
    }
    if (missingCount > 0) {
        throw files::IoError(
            "", std::to_string(missingCount) + " of " + std::to_string(first.shard.count) +
                    " shards missing: " + missing + (missingCount > 8 ? ", ..." : ""));
    }

    PartialResult merged = first;
    merged.shard = {};
    merged.units = {0, first.totalUnits};
    merged.examples.clear();
    for (auto& [name, value] : merged.counts) value = 0;
    for (const auto& [file, result] : results) {
        for (std::size_t i = 0; i < merged.counts.size(); ++i) {
            std::uint64_t& sum = merged.counts[i].second;
            if (result.counts[i].second > std::numeric_limits<std::uint64_t>::max() - sum)
                throw files::IoError(file, "its counts overflow the merge");
            sum += result.counts[i].second;
        }
        for (const Example& example : result.examples) AddExample(merged, example);
    }
    return merged;
}

}  // namespace shards
