// The batch decoders' scalar path and the choice of path.
#include "blockcode/batch_decode.h"

#include <cassert>

#include "batch_paths.h"
#include "linearcode/instruction_sets.h"

namespace blockcode {
namespace {

// Four blocks at a time: their twenty lookups are independent, so the processor overlaps them,
// and all four are read before any is written back, so no load waits to see whether it reads
// a block just stored. The byte tables (4 KiB) and the outcomes (16 KiB) stay in the first-level
// cache beside the blocks. (16-bit byte tables and the toggles and result codes in two tables
// of their own, 12 KiB in all, measured up to a tenth slower: one more load per block.)
void DecodeScalar(const SyndromeBatchDecoder& decoder, const CodeWord* received,
                  CodeWord* corrected, std::uint8_t* results, std::size_t count) {
    const std::uint64_t* outcomes = decoder.togglesAndResults();
    constexpr std::size_t kGroup = 4;
    std::size_t i = 0;
    for (; i + kGroup <= count; i += kGroup) {
        CodeWord word[kGroup];
        std::uint64_t outcome[kGroup];
        for (std::size_t k = 0; k < kGroup; ++k) word[k] = received[i + k];
        for (std::size_t k = 0; k < kGroup; ++k) outcome[k] = outcomes[decoder.syndromeOf(word[k])];
        for (std::size_t k = 0; k < kGroup; ++k) {
            corrected[i + k] = word[k] ^ static_cast<CodeWord>(outcome[k]);
            results[i + k] = static_cast<std::uint8_t>(outcome[k] >> 32);
        }
    }
    for (; i < count; ++i) {
        const CodeWord word = received[i];
        const std::uint64_t outcome = outcomes[decoder.syndromeOf(word)];
        corrected[i] = word ^ static_cast<CodeWord>(outcome);
        results[i] = static_cast<std::uint8_t>(outcome >> 32);
    }
}

bool ProcessorHas(BatchPath path) {
    switch (path) {
        case BatchPath::kScalar:
            return true;
        case BatchPath::kAvx2:
            return linearcode::ProcessorRuns(linearcode::InstructionSet::kAvx2);
        case BatchPath::kAvx512Gfni:
            return linearcode::ProcessorRuns(linearcode::InstructionSet::kAvx512Gfni);
    }
    return false;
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
    // By measured speed, not width: the AVX2 path's gathers are slower than the scalar path's
    // byte lookups (docs/performance.md), so an AVX2-only processor runs the scalar path.
    static const BatchPath fastest =
        BatchPathRuns(BatchPath::kAvx512Gfni) ? BatchPath::kAvx512Gfni : BatchPath::kScalar;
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
    detail::ReferenceBatchDecoder().Decode(words, results);
}

void ReferenceDecodeBatch(std::span<CodeWord> words, std::span<std::uint8_t> results,
                          BatchPath path) {
    detail::ReferenceBatchDecoder().Decode(words, results, path);
}

void ReferenceDecodeBatch(std::span<const CodeWord> received, std::span<CodeWord> corrected,
                          std::span<std::uint8_t> results, BatchPath path) {
    detail::ReferenceBatchDecoder().Decode(received, corrected, results, path);
}

}  // namespace blockcode
