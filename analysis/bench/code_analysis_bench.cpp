// The exact agreement and the survey of any code, whole functions: hsiao-72-64 with its own ROM
// decoder, and the (32,21) code through the core beside the bench's own analyses of the same
// matrices (the reference matrix, and a random one whose test syndromes span every class).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "analysis/agreement.h"
#include "analysis/bench_table_decoders.h"
#include "analysis/code_agreement.h"
#include "analysis/code_survey.h"
#include "analysis/weight_survey.h"
#include "analysis/workers.h"
#include "code_survey_cells.h"
#include "code_survey_transform.h"
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
#include "linearcode/gf2.h"
#include "test_matrices.h"

namespace analysis {
namespace {

struct CodeCase {
    linearcode::LinearCode code;
    linearcode::TableDecoder reference;
    linearcode::TableDecoder underTest;
};

CodeCase Hsiao72() {
    linearcode::LinearCode code = linearcode::MakePreset("hsiao-72-64");
    linearcode::TableDecoder reference = linearcode::BuildBoundedDistanceDecoder(code);
    linearcode::TableDecoder underTest =
        linearcode::DecoderOfRom(code.matrix(), linearcode::BuildDecoderRom(code));
    return {std::move(code), std::move(reference), std::move(underTest)};
}

ParityMatrix BenchMatrix(int which) {
    if (which == 0) return testmatrices::ReferenceMatrix();
    std::mt19937 random(7);
    return testmatrices::RandomMatrix(random);
}

CodeCase BenchCase(const DecoderPair& pair) {
    return {BenchCodeOf(pair.reference), TableDecoderOf(pair.reference),
            TableDecoderOf(pair.underTest)};
}

void BM_Hsiao72Survey(benchmark::State& state) {
    const CodeCase c = Hsiao72();
    for (auto _ : state) benchmark::DoNotOptimize(SurveyCode(c.code, c.reference, c.underTest));
}
BENCHMARK(BM_Hsiao72Survey)->Unit(benchmark::kMillisecond);

void BM_Hsiao72Agreement(benchmark::State& state) {
    const CodeCase c = Hsiao72();
    for (auto _ : state) benchmark::DoNotOptimize(CountCodeAgreement(c.reference, c.underTest));
}
BENCHMARK(BM_Hsiao72Agreement)->Unit(benchmark::kMillisecond);

void BM_Bench32SurveyThroughTheCore(benchmark::State& state) {
    const CodeCase c = BenchCase(MakeDecoderPair(BenchMatrix(static_cast<int>(state.range(0)))));
    for (auto _ : state) benchmark::DoNotOptimize(SurveyCode(c.code, c.reference, c.underTest));
}
BENCHMARK(BM_Bench32SurveyThroughTheCore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Bench32SurveyOfTheBench(benchmark::State& state) {
    const DecoderPair pair = MakeDecoderPair(BenchMatrix(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(SurveyWeightsAndBursts(pair));
}
BENCHMARK(BM_Bench32SurveyOfTheBench)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Bench32AgreementThroughTheCore(benchmark::State& state) {
    const CodeCase c = BenchCase(MakeDecoderPair(BenchMatrix(static_cast<int>(state.range(0)))));
    for (auto _ : state) benchmark::DoNotOptimize(CountCodeAgreement(c.reference, c.underTest));
}
BENCHMARK(BM_Bench32AgreementThroughTheCore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Bench32AgreementOfTheBench(benchmark::State& state) {
    const DecoderPair pair = MakeDecoderPair(BenchMatrix(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(CountAgreementExactly(pair));
}
BENCHMARK(BM_Bench32AgreementOfTheBench)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A random code of length 128 with `checks` checks, its bounded-distance decoder on both sides: the
// survey's two methods side by side where the walk still runs.
CodeCase RandomCode128(int checks) {
    std::mt19937 random(static_cast<std::uint32_t>(checks));
    for (;;) {
        std::vector<std::uint32_t> columns(128);
        for (std::uint32_t& column : columns) column = random() & ((1u << checks) - 1);
        linearcode::ParityCheckMatrix matrix(checks, columns);
        if (linearcode::Rank(matrix.rows()) != checks) continue;
        linearcode::LinearCode code(matrix);
        linearcode::TableDecoder decoder = linearcode::BuildBoundedDistanceDecoder(code);
        return {std::move(code), decoder, decoder};
    }
}

void BM_Random128SurveyByWalk(benchmark::State& state) {
    const CodeCase c = RandomCode128(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(detail::SurveyCodeInCells(c.code, c.reference, c.underTest,
                                                           {128, linearcode::Word()},
                                                           detail::CellWidth::kNarrowCount));
    }
}
BENCHMARK(BM_Random128SurveyByWalk)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);

// Where the walk runs, its counts are the transform's: a run that differs is an error.
void BM_Random128SurveyByTransform(benchmark::State& state) {
    const int checks = static_cast<int>(state.range(0));
    const CodeCase c = RandomCode128(checks);
    CodeSurvey survey;
    for (auto _ : state) {
        survey =
            detail::SurveyCodeByTransform(c.code, c.reference, c.underTest, AvailableProcessors());
        benchmark::DoNotOptimize(survey);
    }
    if (checks <= 16 && survey != detail::SurveyCodeInCells(c.code, c.reference, c.underTest,
                                                            {128, linearcode::Word()},
                                                            detail::CellWidth::kNarrowCount))
        state.SkipWithError("the transform's counts differ from the walk's");
}
BENCHMARK(BM_Random128SurveyByTransform)
    ->Arg(12)
    ->Arg(16)
    ->Arg(20)
    ->Arg(24)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace analysis

BENCHMARK_MAIN();
