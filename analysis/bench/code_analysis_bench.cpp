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
#include "linearcode/code_presets.h"
#include "linearcode/decoder_rom.h"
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
    linearcode::TableDecoder reference = TableDecoderOf(pair.reference);
    linearcode::CodeDescription description;
    for (int j = 0; j < 21; ++j) description.dataIndices.push_back(j);
    linearcode::LinearCode code(reference.matrix(), description);
    return {std::move(code), std::move(reference), TableDecoderOf(pair.underTest)};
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

}  // namespace
}  // namespace analysis

BENCHMARK_MAIN();
