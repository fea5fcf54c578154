// The memory budget of the analyses of any code: each computes the size of its tables before it
// allocates them and refuses, naming the figure, a computation above the caller's limit, so that
// a large code is turned down in a sentence instead of running the machine out of memory.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace analysis {

inline constexpr std::uint64_t kDefaultMemoryLimit = std::uint64_t{4} << 30;  // 4 GiB

class MemoryLimitError : public std::runtime_error {
public:
    MemoryLimitError(std::string_view what, std::uint64_t bytesNeeded, std::uint64_t limit);

    std::uint64_t bytesNeeded() const { return bytesNeeded_; }
    std::uint64_t limit() const { return limit_; }

private:
    std::uint64_t bytesNeeded_;
    std::uint64_t limit_;
};

// Throws MemoryLimitError when bytes > limit: "the survey needs 6979321856 bytes (6.5 GiB) of
// tables, above the limit of 4294967296 bytes (4.0 GiB)".
void CheckMemoryBudget(std::string_view what, std::uint64_t bytes, std::uint64_t limit);

// "6.5 GiB", "12.0 MiB", "512 bytes".
std::string ReadableBytes(std::uint64_t bytes);

}  // namespace analysis
