// Speed of the encoder, both decoders and the ROM build, each beside the literal version of its
// algorithm so that one run gives the ratio. bench/run.sh turns the output into a table.
//
// Received blocks are random code blocks with error patterns of weight 0..3, the blocks a
// decoder meets on a noisy channel and the ones that take every path of both decoders.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "blockcode/encoder.h"
#include "blockcode/reference_decoder.h"
#include "literal_algorithms.h"
#include "literal_block_code.h"
#include "matrixdecoder/decoder_rom.h"
#include "test_matrices.h"

namespace {

using blockcode::CodeBits;
using blockcode::CodeWord;
using matrixdecoder::DecoderRom;
using matrixdecoder::ParityMatrix;
using matrixdecoder::RomDecodeResult;

constexpr std::size_t kBlocks = 4096;

std::vector<CodeWord> ReceivedWords() {
    std::mt19937 random(42);
    std::vector<CodeWord> words;
    for (std::size_t n = 0; n < kBlocks; ++n) {
        CodeBits bits = blockcode::UnpackBits(random());
        blockcode::EncodeBCH(bits);
        CodeWord word = blockcode::PackBits(bits);
        const int weight = static_cast<int>(random() % 4);  // in no order a predictor could learn
        CodeWord errors = 0;
        while (std::popcount(errors) < weight) errors |= CodeWord{1} << (random() % 32);
        words.push_back(word ^ errors);
    }
    return words;
}

std::vector<CodeBits> ReceivedBits() {
    std::vector<CodeBits> blocks;
    for (const CodeWord word : ReceivedWords()) blocks.push_back(blockcode::UnpackBits(word));
    return blocks;
}

// Each iteration works through a fresh copy of the blocks in place, as a sweep over stored
// blocks would; only the decoding is timed, and the time per block is the iteration's time
// over kBlocks (items_per_second).
template <typename Block, typename Work>
void RunOverBlocks(benchmark::State& state, const std::vector<Block>& blocks, Work work) {
    std::vector<Block> copy;
    for (auto _ : state) {
        copy = blocks;
        const auto start = std::chrono::steady_clock::now();
        unsigned sink = 0;
        for (Block& block : copy) sink += work(block);
        benchmark::DoNotOptimize(sink);
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blocks.size()));
}

template <void (*Encode)(CodeBits&)>
void BM_Encode(benchmark::State& state) {
    RunOverBlocks(state, ReceivedBits(), [](CodeBits& bits) {
        Encode(bits);
        return unsigned{bits[31]};
    });
}

template <std::uint16_t (*Decode)(CodeWord&)>
void BM_ReferenceDecode(benchmark::State& state) {
    RunOverBlocks(state, ReceivedWords(), [](CodeWord& word) { return unsigned{Decode(word)}; });
}

RomDecodeResult LiteralRomDecode(const ParityMatrix& m, const DecoderRom& r, CodeBits& b) {
    return literal::RomDecode(m, r, b);
}

template <RomDecodeResult (*Decode)(const ParityMatrix&, const DecoderRom&, CodeBits&)>
void BM_RomDecode(benchmark::State& state) {
    const ParityMatrix matrix = testmatrices::ReferenceMatrix();
    DecoderRom rom;
    matrixdecoder::BuildDecoderRom(matrix, rom);
    RunOverBlocks(state, ReceivedBits(), [&](CodeBits& bits) {
        return static_cast<unsigned>(Decode(matrix, rom, bits).count);
    });
}

template <typename Build>
void RunBuild(benchmark::State& state, Build build) {
    const ParityMatrix matrix = testmatrices::ReferenceMatrix();
    DecoderRom rom;
    for (auto _ : state) {
        build(matrix, rom);
        benchmark::DoNotOptimize(rom);
    }
}

void BM_BuildDecoderRom(benchmark::State& state) { RunBuild(state, matrixdecoder::BuildDecoderRom); }
void BM_BuildDecoderRom_Literal(benchmark::State& state) {
    RunBuild(state, [](const ParityMatrix& m, DecoderRom& r) { literal::BuildDecoderRom(m, r); });
}

}  // namespace

// Names: the figure, and "_Literal" for the literal version of its algorithm.
BENCHMARK(BM_Encode<blockcode::EncodeBCH>)->Name("EncodeBCH")->UseManualTime();
BENCHMARK(BM_Encode<literal::EncodeBCH>)->Name("EncodeBCH_Literal")->UseManualTime();
BENCHMARK(BM_ReferenceDecode<blockcode::ReferenceDecode>)->Name("ReferenceDecode")->UseManualTime();
BENCHMARK(BM_ReferenceDecode<literal::ReferenceDecode>)->Name("ReferenceDecode_Literal")->UseManualTime();
BENCHMARK(BM_RomDecode<matrixdecoder::RomDecode>)->Name("RomDecode")->UseManualTime();
BENCHMARK(BM_RomDecode<LiteralRomDecode>)->Name("RomDecode_Literal")->UseManualTime();
BENCHMARK(BM_BuildDecoderRom)->Name("BuildDecoderRom")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildDecoderRom_Literal)->Name("BuildDecoderRom_Literal")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
