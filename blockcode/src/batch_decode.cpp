// The batch decoders' scalar path and the choice of path.
#include "blockcode/batch_decode.h"

#include <cassert>

#include "batch_paths.h"

namespace blockcode {
namespace {

// Four blocks at a time: their twenty lookups are independent, so the processor overlaps them,
// and all four are read before any is written back, so no load waits to see whether it reads
// a block just stored. The byte tables (2 KiB) and the outcomes (16 KiB) stay in the first-level
// cache beside the blocks.
void DecodeScalar(const SyndromeBatchDecoder& decoder, CodeWord* words, std::uint8_t* results,
                  std::size_t count) {
    const std::uint64_t* outcomes = decoder.togglesAndResults();
    constexpr std::size_t kGroup = 4;
    std::size_t i = 0;
    for (; i + kGroup <= count; i += kGroup) {
        CodeWord received[kGroup];
        std::uint64_t outcome[kGroup];
        for (std::size_t k = 0; k < kGroup; ++k) received[k] = words[i + k];
        for (std::size_t k = 0; k < kGroup; ++k)
            outcome[k] = outcomes[decoder.syndromeOf(received[k])];
        for (std::size_t k = 0; k < kGroup; ++k) {
            words[i + k] = received[k] ^ static_cast<CodeWord>(outcome[k]);
            results[i + k] = static_cast<std::uint8_t>(outcome[k] >> 32);
        }
    }
    for (; i < count; ++i) {
        const CodeWord word = words[i];
        const std::uint64_t outcome = outcomes[decoder.syndromeOf(word)];
        words[i] = word ^ static_cast<CodeWord>(outcome);
        results[i] = static_cast<std::uint8_t>(outcome >> 32);
    }
}

bool ProcessorHas(BatchPath path) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    switch (path) {
        case BatchPath::kScalar:
            return true;
        case BatchPath::kAvx2:
            return __builtin_cpu_supports("avx2");
        case BatchPath::kAvx512Gfni:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                   __builtin_cpu_supports("gfni");
    }
    return false;
#else
    return path == BatchPath::kScalar;
#endif
}

}  // namespace

std::string_view BatchPathName(BatchPath path) {
    switch (path) {
        case BatchPath::kScalar:
            return "scalar";
        case BatchPath::kAvx2:
            return "AVX2";
        case BatchPath::kAvx512Gfni:
            return "AVX-512 GFNI/VBMI";
    }
    return "?";
}

bool BatchPathRuns(BatchPath path) {
    switch (path) {
        case BatchPath::kScalar:
            return true;
        case BatchPath::kAvx2:
            return detail::HasAvx2Code() && ProcessorHas(path);
        case BatchPath::kAvx512Gfni:
            return detail::HasAvx512GfniCode() && ProcessorHas(path);
    }
    return false;
}

std::vector<BatchPath> RunnableBatchPaths() {
    std::vector<BatchPath> paths;
    for (const BatchPath path : {BatchPath::kScalar, BatchPath::kAvx2, BatchPath::kAvx512Gfni}) {
        if (BatchPathRuns(path)) paths.push_back(path);
    }
    return paths;
}

BatchPath FastestBatchPath() {
    static const BatchPath fastest = RunnableBatchPaths().back();
    return fastest;
}

void SyndromeBatchDecoder::Decode(std::span<CodeWord> words, std::span<std::uint8_t> results,
                                  BatchPath path) const {
    assert(words.size() == results.size());
    assert(BatchPathRuns(path));
    std::size_t done = 0;
    switch (path) {
        case BatchPath::kScalar:
            break;
        case BatchPath::kAvx2:
            done = detail::DecodeAvx2(*this, words.data(), results.data(), words.size());
            break;
        case BatchPath::kAvx512Gfni:
            done = detail::DecodeAvx512Gfni(*this, words.data(), results.data(), words.size());
            break;
    }
    DecodeScalar(*this, words.data() + done, results.data() + done, words.size() - done);
}

void ReferenceDecodeBatch(std::span<CodeWord> words, std::span<std::uint8_t> results) {
    detail::kReferenceBatchDecoder.Decode(words, results);
}

void ReferenceDecodeBatch(std::span<CodeWord> words, std::span<std::uint8_t> results,
                          BatchPath path) {
    detail::kReferenceBatchDecoder.Decode(words, results, path);
}

}  // namespace blockcode
