// The brute force's tally, a portable path and an AVX-512 one. Beside the two batch decoders the
// tally is the brute force's only other work per block, so it is kept to a few instructions per
// 64 blocks where the processor allows.
#include "verdict_tally.h"

#include <bit>

#include "linearcode/instruction_sets.h"

#if defined(BCH_X86_PATHS)
#include <immintrin.h>
#endif

namespace analysis::detail {
namespace {

struct Sums {
    std::array<std::uint64_t, kReportCount> seen{};       // blocks by reference report
    std::array<std::uint64_t, kReportCount> disagreed{};  // of those, where the decoders differ
};

void AddScalar(const DecodedBatch& batch, std::size_t begin, Sums& sums) {
    for (std::size_t i = begin; i < batch.count; ++i) {
        const unsigned report = batch.referenceReports[i];
        ++sums.seen[report];
        sums.disagreed[report] +=
            (batch.reference[i] != batch.underTest[i]) | (report != batch.underTestReports[i]);
    }
}

void AddTo(const Sums& sums, ClassCounts& counts) {
    for (int r = 0; r < kReportCount; ++r) {
        counts[r][1] += sums.seen[r] - sums.disagreed[r];
        counts[r][0] += sums.disagreed[r];
    }
}

#if defined(BCH_X86_PATHS)

// 64 blocks a step: one mask bit per block says where the decoders differ, three more masks
// where the reference reported 1, 2 or 3, and population counts of their intersections count
// the step.
BCH_TARGET_AVX512 void TallyAvx512(const DecodedBatch& batch, ClassCounts& counts) {
    static_assert(kReportCount == 4);
    Sums sums;
    std::size_t i = 0;
    for (; i + 64 <= batch.count; i += 64) {
        std::uint64_t differ = 0;
        for (int k = 0; k < 4; ++k) {
            const __m512i reference = _mm512_loadu_si512(batch.reference + i + 16 * k);
            const __m512i underTest = _mm512_loadu_si512(batch.underTest + i + 16 * k);
            differ |= std::uint64_t{_mm512_cmpneq_epi32_mask(reference, underTest)} << 16 * k;
        }
        const __m512i reports = _mm512_loadu_si512(batch.referenceReports + i);
        differ |= _mm512_cmpneq_epi8_mask(reports, _mm512_loadu_si512(batch.underTestReports + i));
        std::uint64_t rest = ~std::uint64_t{0};
        for (int r = 1; r < kReportCount; ++r) {
            const std::uint64_t is = _mm512_cmpeq_epi8_mask(reports, _mm512_set1_epi8(char(r)));
            sums.seen[r] += std::popcount(is);
            sums.disagreed[r] += std::popcount(is & differ);
            rest &= ~is;
        }
        sums.seen[0] += std::popcount(rest);
        sums.disagreed[0] += std::popcount(rest & differ);
    }
    AddScalar(batch, i, sums);
    AddTo(sums, counts);
}

#endif

// Plain loops the compiler vectorizes: a byte counter for each verdict (the reference's report,
// plus 4 where the decoders differ) in each of 64 lanes, block i counted in lane i % 64, so that a
// register of verdicts takes one compare and one subtract per verdict. A table of counters
// indexed by verdict would wait on its own stores whenever a verdict repeats, as most do. The
// lanes are summed before any could overflow.
[[gnu::always_inline]] inline void TallyPortableBody(const DecodedBatch& batch,
                                                     ClassCounts& counts) {
    constexpr std::size_t kLanes = 64;
    constexpr std::size_t kGroupsPerSum = 255;  // a lane counts at most one block per group
    constexpr std::uint8_t kVerdicts = 2 * kReportCount;
    Sums sums;
    std::size_t i = 0;
    while (i + kLanes <= batch.count) {
        alignas(64) std::uint8_t lanes[kVerdicts][kLanes] = {};
        for (std::size_t group = 0; group < kGroupsPerSum && i + kLanes <= batch.count;
             ++group, i += kLanes) {
            alignas(64) std::uint8_t verdicts[kLanes];
            for (std::size_t j = 0; j < kLanes; ++j) {
                const bool differ =
                    (batch.reference[i + j] != batch.underTest[i + j]) |
                    (batch.referenceReports[i + j] != batch.underTestReports[i + j]);  // no branch
                verdicts[j] = static_cast<std::uint8_t>(batch.referenceReports[i + j] |
                                                        unsigned{differ} << 2);
            }
#pragma GCC unroll 8
            for (std::uint8_t v = 0; v < kVerdicts; ++v) {
                for (std::size_t j = 0; j < kLanes; ++j)
                    lanes[v][j] = static_cast<std::uint8_t>(lanes[v][j] + (verdicts[j] == v));
            }
        }
        for (int r = 0; r < kReportCount; ++r) {
            for (std::size_t j = 0; j < kLanes; ++j) {
                sums.seen[r] += lanes[r][j] + lanes[kReportCount + r][j];
                sums.disagreed[r] += lanes[kReportCount + r][j];
            }
        }
    }
    AddScalar(batch, i, sums);
    AddTo(sums, counts);
}

// The portable loops compiled for AVX2 beside the baseline.
#if defined(BCH_X86_PATHS)
BCH_TARGET_AVX2 void TallyPortableAvx2(const DecodedBatch& batch, ClassCounts& counts) {
    TallyPortableBody(batch, counts);
}
#endif
void TallyPortableBaseline(const DecodedBatch& batch, ClassCounts& counts) {
    TallyPortableBody(batch, counts);
}

using Tally = void (*)(const DecodedBatch&, ClassCounts&);

}  // namespace

void TallyBatchPortable(const DecodedBatch& batch, ClassCounts& counts) {
    using linearcode::InstructionSet;
    // clang-format off
    static const Tally tally = linearcode::FirstRunnable<Tally>({
#if defined(BCH_X86_PATHS)
        {InstructionSet::kAvx2, &TallyPortableAvx2},
#endif
        {InstructionSet::kBaseline, &TallyPortableBaseline},
    });
    // clang-format on
    tally(batch, counts);
}

// The masks' path first: a few instructions per 64 blocks against the portable loops' dozens.
void TallyBatch(const DecodedBatch& batch, ClassCounts& counts) {
    using linearcode::InstructionSet;
    // clang-format off
    static const Tally tally = linearcode::FirstRunnable<Tally>({
#if defined(BCH_X86_PATHS)
        {InstructionSet::kAvx512, &TallyAvx512},
#endif
        {InstructionSet::kBaseline, &TallyBatchPortable},
    });
    // clang-format on
    tally(batch, counts);
}

}  // namespace analysis::detail
