// The batch decoders' scalar path and the choice of path.
#include "blockcode/batch_decode.h"

#include <cassert>

#include "batch_paths.h"

namespace blockcode {
namespace {

// Four blocks at a time: their lookups are independent, so the processor overlaps them, and all
// four are read before any is written back, so no load waits to see whether it reads a block
// just stored. The syndrome table (2 KiB), the toggles (8 KiB) and the result codes (2 KiB) stay
// in the first-level cache beside the blocks; toggles and result codes packed in one 16 KiB table
// of 64-bit entries measured 6 % slower.
void DecodeScalar(const SyndromeBatchDecoder& decoder, const CodeWord* received,
                  CodeWord* corrected, std::uint8_t* results, std::size_t count) {
    const CodeWord* toggles = decoder.toggles();
    const std::uint8_t* resultOf = decoder.results();
    constexpr std::size_t kGroup = 4;
    std::size_t i = 0;
    for (; i + kGroup <= count; i += kGroup) {
        CodeWord word[kGroup];
        unsigned syndrome[kGroup];
        for (std::size_t k = 0; k < kGroup; ++k) word[k] = received[i + k];
        for (std::size_t k = 0; k < kGroup; ++k) syndrome[k] = decoder.syndromeOf(word[k]);
        for (std::size_t k = 0; k < kGroup; ++k) {
            corrected[i + k] = word[k] ^ toggles[syndrome[k]];
            results[i + k] = resultOf[syndrome[k]];
        }
    }
    for (; i < count; ++i) {
        const CodeWord word = received[i];
        const unsigned syndrome = decoder.syndromeOf(word);
        corrected[i] = word ^ toggles[syndrome];
        results[i] = resultOf[syndrome];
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

namespace {

// Decodes received into corrected, which is received itself or apart from it.
void DecodeOnPath(const SyndromeBatchDecoder& decoder, const CodeWord* received,
                  CodeWord* corrected, std::uint8_t* results, std::size_t count, BatchPath path) {
    assert(BatchPathRuns(path));
    std::size_t done = 0;
    switch (path) {
        case BatchPath::kScalar:
            break;
        case BatchPath::kAvx2:
            done = detail::DecodeAvx2(decoder, received, corrected, results, count);
            break;
        case BatchPath::kAvx512Gfni:
            done = detail::DecodeAvx512Gfni(decoder, received, corrected, results, count);
            break;
    }
    DecodeScalar(decoder, received + done, corrected + done, results + done, count - done);
}

}  // namespace

void SyndromeBatchDecoder::Decode(std::span<CodeWord> words, std::span<std::uint8_t> results,
                                  BatchPath path) const {
    assert(words.size() == results.size());
    DecodeOnPath(*this, words.data(), words.data(), results.data(), words.size(), path);
}

void SyndromeBatchDecoder::Decode(std::span<const CodeWord> received, std::span<CodeWord> corrected,
                                  std::span<std::uint8_t> results, BatchPath path) const {
    assert(received.size() == corrected.size() && received.size() == results.size());
    assert(received.empty() || corrected.data() + corrected.size() <= received.data() ||
           received.data() + received.size() <= corrected.data());
    DecodeOnPath(*this, received.data(), corrected.data(), results.data(), received.size(), path);
}

void ReferenceDecodeBatch(std::span<CodeWord> words, std::span<std::uint8_t> results) {
    detail::kReferenceBatchDecoder.Decode(words, results);
}

void ReferenceDecodeBatch(std::span<CodeWord> words, std::span<std::uint8_t> results,
                          BatchPath path) {
    detail::kReferenceBatchDecoder.Decode(words, results, path);
}

void ReferenceDecodeBatch(std::span<const CodeWord> received, std::span<CodeWord> corrected,
                          std::span<std::uint8_t> results, BatchPath path) {
    detail::kReferenceBatchDecoder.Decode(received, corrected, results, path);
}

}  // namespace blockcode
