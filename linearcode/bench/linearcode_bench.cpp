// The core's table builders at the largest size it takes, r = 24 (2^24 syndromes), and the
// table decoder's throughput. Run by hand in a Release build: `cmake --preset bench`,
// `cmake --build --preset bench --target linearcode_bench`,
// `build-bench/linearcode/bench/linearcode_bench`.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/table_decoder.h"
#include "linearcode/weight_distribution.h"

namespace linearcode {
namespace {

// A 24 x 128 matrix of random columns, from a fixed seed.
ParityCheckMatrix WidestMatrix() {
    std::mt19937 random(24);
    std::vector<std::uint32_t> columns(128);
    for (auto& c : columns) c = random() & 0xFFFFFFu;
    return {24, columns};
}

void BM_BoundedDistanceDecoderAt24Checks(benchmark::State& state) {
    const ParityCheckMatrix matrix = WidestMatrix();
    for (auto _ : state) benchmark::DoNotOptimize(BuildBoundedDistanceDecoder(matrix, 2));
}
BENCHMARK(BM_BoundedDistanceDecoderAt24Checks)->Unit(benchmark::kMillisecond);

void BM_DecoderRomAt24Checks(benchmark::State& state) {
    const ParityCheckMatrix matrix = WidestMatrix();
    for (auto _ : state) benchmark::DoNotOptimize(BuildDecoderRom(matrix, 2));
}
BENCHMARK(BM_DecoderRomAt24Checks)->Unit(benchmark::kMillisecond);

void BM_DecoderOfRomAt24Checks(benchmark::State& state) {
    const ParityCheckMatrix matrix = WidestMatrix();
    const DecoderRom rom = BuildDecoderRom(matrix, 2);
    for (auto _ : state) benchmark::DoNotOptimize(DecoderOfRom(matrix, rom));
}
BENCHMARK(BM_DecoderOfRomAt24Checks)->Unit(benchmark::kMillisecond);

// The dual walk over 2^24 words and the MacWilliams sums of a (128, 104) code.
void BM_WeightDistributionAt24Checks(benchmark::State& state) {
    const LinearCode code(WidestMatrix());
    for (auto _ : state) benchmark::DoNotOptimize(WeightDistribution(code));
}
BENCHMARK(BM_WeightDistributionAt24Checks)->Unit(benchmark::kMillisecond);

void BM_TableDecode(benchmark::State& state) {
    const LinearCode code = MakePreset("hsiao-72-64");
    const TableDecoder decoder = BuildBoundedDistanceDecoder(code);
    std::mt19937_64 random(1);
    std::vector<Word> words(4096);
    for (auto& w : words) w = Word(random(), random() & 0xFF);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decoder.Decode(words[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableDecode);

}  // namespace
}  // namespace linearcode

BENCHMARK_MAIN();
