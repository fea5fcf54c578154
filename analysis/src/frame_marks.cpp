#include "frame_marks.h"

#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace analysis {
namespace {

constexpr unsigned kUncorrectable = static_cast<unsigned>(Report::kUncorrectable);

std::uint64_t MarkOne(const CodeWord* sent, const CodeWord* delivered, const std::uint8_t* reports,
                      std::size_t f, CodeWord mask) {
    const bool wrong = ((sent[f] ^ delivered[f]) & mask) != 0;
    const bool flagged = reports != nullptr && reports[f] == kUncorrectable;
    return wrong || flagged ? 1 : 0;
}

// The frames [from, n) one at a time.
void MarkRest(const CodeWord* sent, const CodeWord* delivered, const std::uint8_t* reports,
              std::size_t from, std::size_t n, CodeWord mask, std::uint64_t* marks) {
    for (std::size_t f = from; f < n; ++f)
        marks[f / 64] |= MarkOne(sent, delivered, reports, f, mask) << f % 64;
}

#if defined(BCH_X86_PATHS)
BCH_TARGET_AVX512 void MarkFramesAvx512(const CodeWord* sent, const CodeWord* delivered,
                                        const std::uint8_t* reports, std::size_t n, CodeWord mask,
                                        std::uint64_t* marks) {
    const __m512i wordMask = _mm512_set1_epi32(static_cast<int>(mask));
    const __m512i flag = _mm512_set1_epi8(static_cast<char>(kUncorrectable));
    std::size_t f = 0;
    for (; f + 64 <= n; f += 64) {
        std::uint64_t word = 0;
        for (std::size_t q = 0; q < 4; ++q) {
            const __m512i a = _mm512_loadu_si512(sent + f + 16 * q);
            const __m512i b = _mm512_loadu_si512(delivered + f + 16 * q);
            word |= std::uint64_t{_mm512_test_epi32_mask(_mm512_xor_si512(a, b), wordMask)}
                    << 16 * q;
        }
        if (reports != nullptr)
            word |= _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(reports + f), flag);
        marks[f / 64] = word;
    }
    MarkRest(sent, delivered, reports, f, n, mask, marks);
}

BCH_TARGET_AVX2 void MarkFramesAvx2(const CodeWord* sent, const CodeWord* delivered,
                                    const std::uint8_t* reports, std::size_t n, CodeWord mask,
                                    std::uint64_t* marks) {
    const __m256i wordMask = _mm256_set1_epi32(static_cast<int>(mask));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i flag = _mm256_set1_epi8(static_cast<char>(kUncorrectable));
    std::size_t f = 0;
    for (; f + 64 <= n; f += 64) {
        std::uint64_t same = 0;  // frames with equal words under the mask
        for (std::size_t q = 0; q < 8; ++q) {
            const __m256i a =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sent + f + 8 * q));
            const __m256i b =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(delivered + f + 8 * q));
            const __m256i equal =
                _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_xor_si256(a, b), wordMask), zero);
            same |= std::uint64_t{static_cast<std::uint32_t>(
                        _mm256_movemask_ps(_mm256_castsi256_ps(equal)))}
                    << 8 * q;
        }
        std::uint64_t word = ~same;
        if (reports != nullptr) {
            for (std::size_t h = 0; h < 2; ++h) {
                const __m256i r =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reports + f + 32 * h));
                word |= std::uint64_t{static_cast<std::uint32_t>(
                            _mm256_movemask_epi8(_mm256_cmpeq_epi8(r, flag)))}
                        << 32 * h;
            }
        }
        marks[f / 64] = word;
    }
    MarkRest(sent, delivered, reports, f, n, mask, marks);
}
#endif

void MarkFramesBaseline(const CodeWord* sent, const CodeWord* delivered,
                        const std::uint8_t* reports, std::size_t n, CodeWord mask,
                        std::uint64_t* marks) {
    MarkRest(sent, delivered, reports, 0, n, mask, marks);
}

using Mark = void (*)(const CodeWord*, const CodeWord*, const std::uint8_t*, std::size_t, CodeWord,
                      std::uint64_t*);

// The paths, fastest first.
constexpr std::pair<linearcode::InstructionSet, Mark> kPaths[] = {
#if defined(BCH_X86_PATHS)
    {linearcode::InstructionSet::kAvx512, &MarkFramesAvx512},
    {linearcode::InstructionSet::kAvx2, &MarkFramesAvx2},
#endif
    {linearcode::InstructionSet::kBaseline, &MarkFramesBaseline},
};

}  // namespace

void MarkFrames(const CodeWord* sent, const CodeWord* delivered, const std::uint8_t* reports,
                std::size_t n, CodeWord mask, std::uint64_t* marks) {
    static const Mark mark = [] {
        for (const auto& [set, path] : kPaths) {
            if (linearcode::ProcessorRuns(set)) return path;
        }
        return &MarkFramesBaseline;
    }();
    mark(sent, delivered, reports, n, mask, marks);
}

void MarkFramesOn(linearcode::InstructionSet set, const CodeWord* sent, const CodeWord* delivered,
                  const std::uint8_t* reports, std::size_t n, CodeWord mask, std::uint64_t* marks) {
    for (const auto& [pathSet, path] : kPaths) {
        if (pathSet == set) {
            path(sent, delivered, reports, n, mask, marks);
            return;
        }
    }
    MarkFramesBaseline(sent, delivered, reports, n, mask, marks);
}

}  // namespace analysis
