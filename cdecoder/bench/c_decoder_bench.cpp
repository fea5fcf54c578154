// The C function's sweep over all 2^32 blocks on all available threads, and on one thread over a
// slice of 2^24 blocks, the fixture decoder (a syndrome from four byte tables and a table of 2048
// patterns) as the function. Run: build-bench/cdecoder/bench/c_decoder_bench
#include <benchmark/benchmark.h>

#include "analysis/workers.h"
#include "cdecoder/c_decoder_sweep.h"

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

}  // namespace

BENCHMARK_MAIN();
