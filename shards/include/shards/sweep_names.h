// The names of the sweeps that run outside bchtool and merge through `bchtool merge`, so that the
// program writing their partial results and the merge reading them share one spelling.
#pragma once

#include <string_view>

namespace shards {

// A Verilog module, verilated, against the reference decoder on every block of a sweep
// (bench/verilator_judge/judge_harness.cpp).
inline constexpr std::string_view kVerilatorJudgeSweep = "bench/verilator_judge_all_blocks.sh";

}  // namespace shards
