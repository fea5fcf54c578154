// Judging bchtool's own module of a code: one run is a simulation of one block per syndrome and
// one Yosys proof (or the proof against the reference alone), seconds each, so every benchmark runs
// once; the counters split the time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "hardware/rom_formats.h"
#include "hardware/verilog_decoder.h"
#include "hdljudge/hdl_judge.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"

namespace {

void JudgeOwnModule(benchmark::State& state, const char* preset, bool againstReference) {
    const linearcode::LinearCode code = linearcode::MakePreset(preset);
    const linearcode::DecoderRom rom = linearcode::BuildDecoderRom(code);
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("hdl_judge_bench_" + std::to_string(::getpid()) + ".v");
    std::ofstream(file) << hardware::VerilogDecoderText(
        code.matrix(), rom, hardware::CodeTitle(code),
        {"m.txt", "decoder_under_test", std::nullopt});
    const hdljudge::ModuleUnderTest module{file.string(), "decoder_under_test", {}};
    hdljudge::Judgement judged;
    for (auto _ : state) {
        judged =
            againstReference
                ? hdljudge::ProveEqualToReference(module, code.matrix(),
                                                  static_cast<int>(rom.tables.size()), {})
                : hdljudge::JudgeByTable(module, code.matrix(), static_cast<int>(rom.tables.size()),
                                         rom.fieldBits, {});
        benchmark::DoNotOptimize(judged);
    }
    std::filesystem::remove(file);
    if (judged.outcome != hdljudge::Outcome::kEqual) {
        state.SkipWithError("the module was not proven equal to its table");
        return;
    }
    state.counters["extraction_s"] = judged.extractionSeconds;
    state.counters["proof_s"] = judged.proofSeconds;
    state.counters["syndromes"] = static_cast<double>(judged.table.size());
}

BENCHMARK_CAPTURE(JudgeOwnModule, bch_32_21, "bch-32-21", false)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(JudgeOwnModule, hsiao_72_64, "hsiao-72-64", false)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
// The same module against the reference decoder, the way of a code too long to read a table of.
BENCHMARK_CAPTURE(JudgeOwnModule, hsiao_72_64_reference, "hsiao-72-64", true)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
