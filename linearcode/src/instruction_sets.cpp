// The processor's instruction sets, asked once.
#include "linearcode/instruction_sets.h"

#include <array>

namespace linearcode {
namespace {

#if defined(BCH_X86_PATHS)
// The features of BCH_TARGET_AVX2.
bool HasAvx2Set() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma") &&
           __builtin_cpu_supports("popcnt");
}
#endif

bool AskProcessor(InstructionSet set) {
#if defined(BCH_X86_PATHS)
    __builtin_cpu_init();
    switch (set) {
        case InstructionSet::kBaseline:
            return true;
        case InstructionSet::kAvx2:
            return HasAvx2Set();
        case InstructionSet::kAvx512:
            return HasAvx2Set() && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512cd") &&
                   __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
        case InstructionSet::kAvx512Gfni:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                   __builtin_cpu_supports("gfni");
    }
    return false;
#else
    return set == InstructionSet::kBaseline;
#endif
}

}  // namespace

std::string_view InstructionSetName(InstructionSet set) {
    switch (set) {
        case InstructionSet::kBaseline:
            return "baseline";
        case InstructionSet::kAvx2:
            return "AVX2";
        case InstructionSet::kAvx512:
            return "AVX-512";
        case InstructionSet::kAvx512Gfni:
            return "AVX-512 GFNI/VBMI";
    }
    return "?";
}

bool ProcessorRuns(InstructionSet set) {
    static const std::array<bool, 4> runs = {
        AskProcessor(InstructionSet::kBaseline), AskProcessor(InstructionSet::kAvx2),
        AskProcessor(InstructionSet::kAvx512), AskProcessor(InstructionSet::kAvx512Gfni)};
    return runs[static_cast<std::size_t>(set)];
}

}  // namespace linearcode
