// Parsing `I/N` and cutting a sweep's units into N consecutive parts.
#include "shards/shard.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace shards {
namespace {

bool ParseNumber(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.front() == '+') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

Shard ParseShard(std::string_view text) {
    const std::size_t slash = text.find('/');
    Shard shard;
    if (slash == std::string_view::npos || !ParseNumber(text.substr(0, slash), shard.index) ||
        !ParseNumber(text.substr(slash + 1), shard.count)) {
        throw std::invalid_argument("the shard \"" + std::string(text) +
                                    "\" is not I/N (shard I of N, as in 3/8)");
    }
    if (shard.count == 0 || shard.index == 0 || shard.index > shard.count) {
        throw std::invalid_argument("the shard " + std::string(text) +
                                    " is not one of 1/N .. N/N with N at least 1");
    }
    return shard;
}

UnitRange UnitsOfShard(const Shard& shard, std::uint64_t units) {
    if (shard.count > units) {
        throw std::invalid_argument("the sweep has " + std::to_string(units) +
                                    " units of work, fewer than " + std::to_string(shard.count) +
                                    " shards");
    }
    const std::uint64_t each = units / shard.count;
    const std::uint64_t longer = units % shard.count;
    const auto start = [&](std::uint64_t i) { return i * each + std::min(i, longer); };
    return {start(shard.index - 1), start(shard.index)};
}

}  // namespace shards
