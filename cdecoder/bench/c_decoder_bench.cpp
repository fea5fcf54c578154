// The C function's sweep over all 2^32 blocks on all available threads, and on one thread over a
// slice of 2^24 blocks, the fixture decoder (a syndrome from four byte tables and a table of 2048
// patterns) as the function; and the sweep of every block of a code of the core: golay-24-12's
// 2^24 blocks on 4 threads, and the first 2^32 of hsiao-39-32's 2^39 on all threads, the code
// fixture decoder (a syndrome from byte tables, a table of 2^r patterns) as the function.
// Run: build-bench/cdecoder/bench/c_decoder_bench
#include <benchmark/benchmark.h>

#include "analysis/workers.h"
#include "cdecoder/c_decoder_sweep.h"
#include "linearcode/code_presets.h"
#include "linearcode/table_decoder.h"

namespace {

void Sweep(benchmark::State& state, const analysis::BlockRange& range, unsigned threads) {
    cdecoder::SweepOptions options;
    options.threads = threads;
    for (auto _ : state) {
        const cdecoder::SweepOutcome outcome =
            cdecoder::SweepCDecoder({BCH_FIXTURE_DECODER, "bch_fixture_decode"}, range, 0,
                                    cdecoder::UnitsOf(range), options);
        benchmark::DoNotOptimize(outcome);
        if (!outcome.result) state.SkipWithError("the fixture decoder failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * range.size()));
    state.counters["threads"] = threads;
}

void BM_CFunctionAllBlocksAllThreads(benchmark::State& state) {
    Sweep(state, {}, analysis::AvailableProcessors());
}
BENCHMARK(BM_CFunctionAllBlocksAllThreads)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_CFunctionSliceOneThread(benchmark::State& state) { Sweep(state, {8, 0}, 1); }
BENCHMARK(BM_CFunctionSliceOneThread)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Units [0, units) of every block of the preset, or all of them for 0.
void SweepCode(benchmark::State& state, const char* preset, const char* library, unsigned threads,
               std::uint64_t units) {
    const linearcode::LinearCode code = linearcode::MakePreset(preset);
    const linearcode::TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
    if (units == 0) units = cdecoder::CodeUnitsOf(code.length());
    cdecoder::CodeSweepOptions options;
    options.threads = threads;
    for (auto _ : state) {
        const cdecoder::CodeSweepOutcome outcome = cdecoder::SweepCodeCDecoder(
            {library, "code_fixture_decode"}, code, reference, 0, units, options);
        benchmark::DoNotOptimize(outcome);
        if (!outcome.result) state.SkipWithError("the fixture decoder failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * units *
                                                      cdecoder::BlocksPerCodeUnit(code.length())));
    state.counters["threads"] = threads;
}

void BM_CodeEveryBlockGolay24FourThreads(benchmark::State& state) {
    SweepCode(state, "golay-24-12", BCH_FIXTURE_GOLAY_24_12_DECODER, 4, 0);
}
BENCHMARK(BM_CodeEveryBlockGolay24FourThreads)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 2^16 of the 2^23 units: a 128th of the whole sweep.
void BM_CodeEveryBlockHsiao39SliceAllThreads(benchmark::State& state) {
    SweepCode(state, "hsiao-39-32", BCH_FIXTURE_HSIAO_39_32_DECODER,
              analysis::AvailableProcessors(), std::uint64_t{1} << 16);
}
BENCHMARK(BM_CodeEveryBlockHsiao39SliceAllThreads)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
