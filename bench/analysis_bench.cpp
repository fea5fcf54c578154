// Timings of the verdict: the exact count (target 50 ms for a whole `compare`, the ROM build and
// the error-pattern survey included) and the brute force over all 2^32 blocks through both
// batch decoders (target 2.5 s on 2 threads). Run by hand; the brute force takes seconds per
// thread count:
//   analysis_bench --benchmark_filter=Exact
//   analysis_bench --benchmark_filter=BruteForce
// The brute-force runs also check their table against the exact count.
#include <benchmark/benchmark.h>

#include <random>
#include <thread>

#include "analysis/agreement.h"
#include "analysis/bench_table_decoders.h"
#include "analysis/error_patterns.h"
#include "analysis/pattern_judge.h"
#include "analysis/workers.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "test_matrices.h"

namespace {

using namespace analysis;

// The reference matrix has the fewest classes (2^11); a random matrix has the most (2^22), and
// gives the code blocks 2^11 syndromes, the survey's worst case.
ParityMatrix MatrixOfKind(std::int64_t kind) {
    if (kind == 0) return testmatrices::ReferenceMatrix();
    std::mt19937 random(1);
    return testmatrices::RandomMatrix(random);
}

void BM_ExactVerdict(benchmark::State& state) {
    const ParityMatrix matrix = MatrixOfKind(state.range(0));
    for (auto _ : state) {
        const DecoderPair pair = MakeDecoderPair(matrix);
        benchmark::DoNotOptimize(CountAgreementExactly(pair));
        benchmark::DoNotOptimize(SurveyErrorPatterns(pair));
    }
    state.SetLabel(state.range(0) == 0 ? "reference matrix" : "random matrix");
}
BENCHMARK(BM_ExactVerdict)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ExactCountOnly(benchmark::State& state) {
    const DecoderPair pair = MakeDecoderPair(MatrixOfKind(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(CountAgreementExactly(pair));
    state.SetLabel(state.range(0) == 0 ? "reference matrix" : "random matrix");
}
BENCHMARK(BM_ExactCountOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The verdicts on every pattern of weight 1 to 3 with the forced account: the bench's survey
// (the one compare's report reads), and any code's judge and count of the same decoders.
void BM_PatternSurvey(benchmark::State& state) {
    const DecoderPair pair = MakeDecoderPair(MatrixOfKind(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(SurveyErrorPatterns(pair));
    state.SetLabel(state.range(0) == 0 ? "reference matrix" : "random matrix");
}
BENCHMARK(BM_PatternSurvey)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PatternJudge(benchmark::State& state) {
    const DecoderPair pair = MakeDecoderPair(MatrixOfKind(state.range(0)));
    const linearcode::LinearCode code = linearcode::MakePreset("bch-32-21");
    const linearcode::TableDecoder reference = TableDecoderOf(pair.reference);
    const linearcode::TableDecoder underTest = TableDecoderOf(pair.underTest);
    for (auto _ : state) {
        const PatternJudge judge(code, reference, underTest, linearcode::kBenchFieldBits);
        for (int weight = 1; weight <= 3; ++weight) {
            ForEachPattern(32, weight, [&](const linearcode::Word& pattern) {
                benchmark::DoNotOptimize(judge.Judge(pattern));
            });
        }
        benchmark::DoNotOptimize(CountForced(code, judge, 3));
    }
    state.SetLabel(state.range(0) == 0 ? "reference matrix" : "random matrix");
}
BENCHMARK(BM_PatternJudge)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BruteForce(benchmark::State& state) {
    const DecoderPair pair = MakeDecoderPair(MatrixOfKind(state.range(1)));
    const auto threads = static_cast<unsigned>(state.range(0));
    const AgreementTable exact = CountAgreementExactly(pair).table;
    for (auto _ : state) {
        const AgreementTable table = CountAgreementByBruteForce(pair, {}, threads);
        if (!(table == exact)) state.SkipWithError("the brute force differs from the exact count");
    }
    state.counters["blocks/s"] =
        benchmark::Counter(4294967296.0, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(state.range(1) == 0 ? "reference matrix" : "random matrix");
}
BENCHMARK(BM_BruteForce)
    ->ArgsProduct({{1, 2, static_cast<std::int64_t>(analysis::AvailableProcessors())}, {0, 1}})
    ->ArgNames({"threads", "matrix"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
