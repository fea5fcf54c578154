// Timings of the channel analysis:
//   Chain       the whole simulation chain on one core (random data, encoding, noise, both batch
//               decoders, counting), per frame, at several crossovers; target <= 5 ns a frame
//   ChainAt7dB  the chain at Eb/N0 = 7 dB, uncoded transmission on its own channel (R = 1) as
//               `simulate --ebn0 7` runs it, drawn as binary symmetric channels (argument 0;
//               target <= 2.5 ns a frame) or from every bit's Gaussian noise (argument 1,
//               `--gaussian`; target <= 40 ns a frame)
//   Simulate    the same through Simulate on every core, chunks and threads included
//   CodeSimulate  any code's simulation (hsiao-72-64, the (32,21) code as a code) on one core
//   Survey      the exact survey by weight and burst (the weight-enumerating walk)
//   SurveyBruteForce  every one of the 2^32 patterns decoded on every core, checked against
//               the walk (seconds)
// Run by hand, e.g. channel_bench --benchmark_filter=Chain.
#include <benchmark/benchmark.h>

#include <random>
#include <thread>

#include "analysis/channel.h"
#include "analysis/simulation.h"
#include "analysis/weight_survey.h"
#include "analysis/workers.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/table_decoder.h"
#include "test_matrices.h"

namespace {

using namespace analysis;

// Crossovers by argument: 10^-4 .. 10^-1; 0.1 uses the per-bit threshold noise; 0 (argument 5)
// draws no noise, the floor of the rest of the chain.
constexpr double kCrossovers[] = {1e-4, 1e-3, 1e-2, 0.05, 0.1, 0};

// Chunks of the whole chain through `noise`, one after another, timed per frame.
void TimeChain(benchmark::State& state, const ChannelNoise& channel) {
    const DecoderPair pair = MakeDecoderPair(testmatrices::ReferenceMatrix());
    const ChannelChain chain(pair);
    const PreparedNoise noise(channel);
    std::uint64_t chunk = 0;
    for (auto _ : state) {
        const SimulationTally tally = chain.SimulateChunk(noise, 1, chunk++, kChunkFrames);
        benchmark::DoNotOptimize(tally);
    }
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(kChunkFrames),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Chain(benchmark::State& state) {
    const ChannelNoise noise{kCrossovers[state.range(0)]};
    TimeChain(state, noise);
    state.SetLabel("p = " + std::to_string(noise.crossover));
}
BENCHMARK(BM_Chain)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_ChainAt7dB(benchmark::State& state) {
    const bool gaussian = state.range(0) == 1;
    TimeChain(state, ChannelNoise{CrossoverOfEbN0(7.0), gaussian, 7.0, true});
    state.SetLabel(gaussian ? "Gaussian samples" : "binary symmetric channels");
}
BENCHMARK(BM_ChainAt7dB)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Simulate(benchmark::State& state) {
    const DecoderPair pair = MakeDecoderPair(testmatrices::ReferenceMatrix());
    SimulationSettings settings;
    settings.noise.crossover = 1e-3;
    settings.frameErrorTarget = 0;
    settings.frameBudget = std::uint64_t{1} << 26;
    settings.threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        const SimulationResult result = Simulate(pair, settings);
        benchmark::DoNotOptimize(result);
        ++settings.seed;
    }
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(settings.frameBudget),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Simulate)
    ->Arg(1)
    ->Arg(static_cast<int>(analysis::AvailableProcessors()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Any code's simulation on one core, per frame, at p = 10^-3: hsiao-72-64 (argument 0) and the
// (32,21) code as a code of the core (argument 1), each against its ROM decoder.
void BM_CodeSimulate(benchmark::State& state) {
    const linearcode::LinearCode code =
        linearcode::MakePreset(state.range(0) == 0 ? "hsiao-72-64" : "bch-32-21");
    const linearcode::TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
    const linearcode::TableDecoder underTest =
        linearcode::DecoderOfRom(code.matrix(), linearcode::BuildDecoderRom(code));
    SimulationSettings settings;
    settings.noise.crossover = 1e-3;
    settings.frameErrorTarget = 0;
    settings.frameBudget = std::uint64_t{1} << 22;
    settings.threads = 1;
    for (auto _ : state) {
        const SimulationResult result = Simulate(code, reference, underTest, settings);
        benchmark::DoNotOptimize(result);
        ++settings.seed;
    }
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(settings.frameBudget),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(code.length() == 72 ? "hsiao-72-64" : "bch-32-21 as a code");
}
BENCHMARK(BM_CodeSimulate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference matrix (k = 0) and a random one (code blocks on up to 2^11 syndromes).
ParityMatrix MatrixOfKind(std::int64_t kind) {
    if (kind == 0) return testmatrices::ReferenceMatrix();
    std::mt19937 random(1);
    return testmatrices::RandomMatrix(random);
}

void BM_Survey(benchmark::State& state) {
    const DecoderPair pair = MakeDecoderPair(MatrixOfKind(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(SurveyWeightsAndBursts(pair));
    state.SetLabel(state.range(0) == 0 ? "reference matrix" : "random matrix");
}
BENCHMARK(BM_Survey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SurveyBruteForce(benchmark::State& state) {
    const DecoderPair pair = MakeDecoderPair(testmatrices::ReferenceMatrix());
    const std::vector<CodeSurveyRow> walk = CountWeightOutcomes(pair);
    const unsigned threads = analysis::AvailableProcessors();
    for (auto _ : state) {
        const std::vector<CodeSurveyRow> brute = CountWeightOutcomesByBruteForce(pair, {}, threads);
        benchmark::DoNotOptimize(brute);
        if (brute != walk) state.SkipWithError("the brute force and the walk differ");
    }
    state.SetLabel(std::to_string(threads) + " threads, equal to the walk");
}
BENCHMARK(BM_SurveyBruteForce)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
