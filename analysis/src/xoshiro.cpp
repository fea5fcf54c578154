#include "xoshiro.h"

#include <cstring>

#include "linearcode/instruction_sets.h"
#include "linearcode/xoshiro.h"

namespace analysis {
namespace {

// Eight lanes as one vector: one instruction per step on AVX-512, two on AVX2, the same
// integers element by element on any processor.
using Lanes = std::uint64_t __attribute__((vector_size(8 * WideXoshiro::kLanes)));

[[gnu::always_inline]] inline void StepLanesBody(std::uint64_t* __restrict out,
                                                 std::uint64_t* __restrict state,
                                                 std::size_t steps) {
    Lanes s0, s1, s2, s3;
    std::memcpy(&s0, state, sizeof s0);
    std::memcpy(&s1, state + WideXoshiro::kLanes, sizeof s1);
    std::memcpy(&s2, state + 2 * WideXoshiro::kLanes, sizeof s2);
    std::memcpy(&s3, state + 3 * WideXoshiro::kLanes, sizeof s3);
    for (std::size_t step = 0; step < steps; ++step) {
        Lanes result;
        linearcode::XoshiroPlusPlusInto(result, s0, s3);
        std::memcpy(out + step * WideXoshiro::kLanes, &result, sizeof result);
        linearcode::XoshiroStep(s0, s1, s2, s3);
    }
    std::memcpy(state, &s0, sizeof s0);
    std::memcpy(state + WideXoshiro::kLanes, &s1, sizeof s1);
    std::memcpy(state + 2 * WideXoshiro::kLanes, &s2, sizeof s2);
    std::memcpy(state + 3 * WideXoshiro::kLanes, &s3, sizeof s3);
}

// StepLanesBody compiled for AVX-512 and AVX2 beside the baseline, the fastest that runs chosen
// once.
#if defined(BCH_X86_PATHS)
BCH_TARGET_AVX512 void StepLanesAvx512(std::uint64_t* __restrict out,
                                       std::uint64_t* __restrict state, std::size_t steps) {
    StepLanesBody(out, state, steps);
}
BCH_TARGET_AVX2 void StepLanesAvx2(std::uint64_t* __restrict out, std::uint64_t* __restrict state,
                                   std::size_t steps) {
    StepLanesBody(out, state, steps);
}
#endif
void StepLanesBaseline(std::uint64_t* __restrict out, std::uint64_t* __restrict state,
                       std::size_t steps) {
    StepLanesBody(out, state, steps);
}

void StepLanes(std::uint64_t* out, std::uint64_t* state, std::size_t steps) {
    using linearcode::InstructionSet;
    using Path = decltype(&StepLanesBaseline);
    // clang-format off
    static const Path path = linearcode::FirstRunnable<Path>({
#if defined(BCH_X86_PATHS)
        {InstructionSet::kAvx512, &StepLanesAvx512},
        {InstructionSet::kAvx2, &StepLanesAvx2},
#endif
        {InstructionSet::kBaseline, &StepLanesBaseline},
    });
    // clang-format on
    path(out, state, steps);
}

}  // namespace

WideXoshiro::WideXoshiro(std::uint64_t seed, std::uint64_t stream) {
    std::uint64_t a = seed, b = stream ^ 0x2545F4914F6CDD1Du;
    std::uint64_t x = SplitMix64(a) ^ SplitMix64(b);
    for (std::size_t j = 0; j < kLanes; ++j) {
        for (std::size_t word = 0; word < 4; ++word) state_[word * kLanes + j] = SplitMix64(x);
    }
}

void WideXoshiro::Fill(std::uint64_t* out, std::size_t n) {
    StepLanes(out, state_.data(), n / kLanes);
}

}  // namespace analysis
