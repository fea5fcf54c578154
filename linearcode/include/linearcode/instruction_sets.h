// The instruction sets the project's vector paths are compiled for, and the one place that asks
// the processor which of them it runs.
//
// Every vector path is a function compiled with one of the BCH_TARGET_* attributes below, beside a
// baseline function that runs anywhere. A caller keeps its paths in one table, fastest first by
// measurement (not by width: a wider path is not always a faster one), and takes the first path
// the processor runs, once:
//
//   static const auto decode = FirstRunnable<Decode>({{InstructionSet::kAvx512, &DecodeAvx512},
//                                                     {InstructionSet::kBaseline,
//                                                     &DecodeBaseline}});
//
// A loop written once can be compiled for several sets by an always-inline body called from one
// small function per set; the body is compiled in each caller for that caller's set.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

namespace linearcode {

enum class InstructionSet : unsigned char {
    kBaseline,    // the build's own target
    kAvx2,        // AVX2 with BMI1/2, FMA and the population count (about x86-64-v3)
    kAvx512,      // AVX-512 F, BW, CD, DQ, VL beside those (about x86-64-v4)
    kAvx512Gfni,  // AVX-512 F, BW, VL with VBMI and GFNI
};

std::string_view InstructionSetName(InstructionSet set);

// Whether this build holds code for the set and the processor runs it, asked of the processor
// once. The baseline always runs.
bool ProcessorRuns(InstructionSet set);

// The function of the first entry whose set runs here; the last entry is the baseline, taken
// when none runs.
template <class Function>
Function FirstRunnable(std::initializer_list<std::pair<InstructionSet, Function>> paths) {
    for (const auto& [set, function] : paths) {
        if (ProcessorRuns(set)) return function;
    }
    return (paths.end() - 1)->second;
}

}  // namespace linearcode

#if defined(__x86_64__) && defined(__GNUC__)
#define BCH_X86_PATHS 1
#define BCH_AVX2_FEATURES "avx2,bmi,bmi2,fma,popcnt"
#define BCH_AVX512_FEATURES BCH_AVX2_FEATURES ",avx512f,avx512bw,avx512cd,avx512dq,avx512vl"
#define BCH_TARGET_AVX2 __attribute__((target(BCH_AVX2_FEATURES)))
#define BCH_TARGET_AVX512 __attribute__((target(BCH_AVX512_FEATURES)))
#define BCH_TARGET_AVX512_GFNI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,gfni")))
#endif
