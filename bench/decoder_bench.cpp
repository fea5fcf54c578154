// Speed of the encoder, both decoders and the ROM build, each beside the literal version of its
// algorithm, and both batch decoders on every path this processor runs, each beside the narrow
// kernel it takes called directly ("Kernel_<path>"), so that one run gives every ratio.
// bench/run.sh turns the output into a table.
//
// Received blocks come from two sources: "mix", random code blocks with error patterns of
// weight 0..3 in equal shares (every path of both decoders, in no order a predictor could
// learn), and "bsc", random code blocks through a binary symmetric channel of crossover 10^-2
// (mostly clean blocks, as a channel delivers them). Each iteration decodes a fresh copy of the
// blocks in place; only the decoding is timed, and the time per block is the iteration's time
// over the block count (items_per_second). Every result is kept: the corrected blocks stay in
// memory the compiler must assume is read, and each one-block call's return value goes into a
// sink the compiler must produce.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "blockcode/batch_decode.h"
#include "blockcode/encoder.h"
#include "blockcode/reference_decoder.h"
#include "linearcode/batch_table_decoder.h"
#include "linearcode/code_presets.h"
#include "linearcode/narrow_batch_kernels.h"
#include "linearcode/table_decoder.h"
#include "literal_algorithms.h"
#include "literal_block_code.h"
#include "matrixdecoder/batch_decode.h"
#include "matrixdecoder/decoder_rom.h"
#include "test_matrices.h"

namespace {

using blockcode::CodeBits;
using blockcode::CodeWord;
using linearcode::BatchPath;
using matrixdecoder::DecoderRom;
using matrixdecoder::ParityMatrix;
using matrixdecoder::RomDecodeResult;

constexpr std::size_t kBlocks = 16384;
// The batch decoders are timed on 2048 blocks: 8 KiB of blocks and 2 KiB of results stay in a
// 32 KiB first-level data cache beside the path's tables (at most 20 KiB), as in the brute
// force's steps of 1024 blocks, and one call lasts long enough (about a microsecond) for the
// clock's own cost to be lost in it. At 16384 blocks the 64 KiB of blocks alone would not fit,
// and the figure would include the second-level cache's bandwidth.
constexpr std::size_t kBatchBlocks = 2048;

enum class Source { kMix, kBsc };

const char* NameOf(Source source) { return source == Source::kMix ? "mix" : "bsc"; }

CodeWord RandomCodeWord(std::mt19937& random) {
    CodeBits bits = blockcode::UnpackBits(random());
    blockcode::EncodeBCH(bits);
    return blockcode::PackBits(bits);
}

std::vector<CodeWord> ReceivedWords(Source source, std::size_t count = kBlocks) {
    std::mt19937 random(42);
    std::bernoulli_distribution flip(0.01);
    std::vector<CodeWord> words;
    for (std::size_t n = 0; n < count; ++n) {
        CodeWord errors = 0;
        if (source == Source::kMix) {
            const int weight = static_cast<int>(random() % 4);
            while (std::popcount(errors) < weight) errors |= CodeWord{1} << (random() % 32);
        } else {
            for (int k = 0; k < 32; ++k) errors |= CodeWord{flip(random)} << k;
        }
        words.push_back(RandomCodeWord(random) ^ errors);
    }
    return words;
}

std::vector<CodeBits> ReceivedBits(Source source) {
    std::vector<CodeBits> blocks;
    for (const CodeWord word : ReceivedWords(source)) blocks.push_back(blockcode::UnpackBits(word));
    return blocks;
}

void TimeSince(benchmark::State& state, std::chrono::steady_clock::time_point start) {
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// One call per block; work returns a digest of everything the call returned.
template <typename Block, typename Work>
void RunOverBlocks(benchmark::State& state, const std::vector<Block>& blocks, Work work) {
    std::vector<Block> copy;
    for (auto _ : state) {
        copy = blocks;
        const auto start = std::chrono::steady_clock::now();
        unsigned sink = 0;
        for (Block& block : copy) sink += work(block);
        benchmark::DoNotOptimize(sink);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        TimeSince(state, start);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blocks.size()));
}

// One call for all blocks.
template <typename Decode>
void RunBatch(benchmark::State& state, const std::vector<CodeWord>& blocks, Decode decode) {
    std::vector<CodeWord> words;
    std::vector<std::uint8_t> results(blocks.size());
    for (auto _ : state) {
        words = blocks;
        const auto start = std::chrono::steady_clock::now();
        decode(std::span(words), std::span(results));
        benchmark::DoNotOptimize(words.data());
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
        TimeSince(state, start);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blocks.size()));
}

template <void (*Encode)(CodeBits&)>
void BM_Encode(benchmark::State& state) {
    RunOverBlocks(state, ReceivedBits(Source::kMix), [](CodeBits& bits) {
        Encode(bits);
        return unsigned{bits[31]};
    });
}

template <std::uint16_t (*Decode)(CodeWord&)>
void BM_ReferenceDecode(benchmark::State& state, Source source) {
    RunOverBlocks(state, ReceivedWords(source),
                  [](CodeWord& word) { return unsigned{Decode(word)}; });
}

void BM_ReferenceDecodeBatch(benchmark::State& state, Source source, BatchPath path) {
    const linearcode::ForcedBatchPath forced(path);
    RunBatch(state, ReceivedWords(source, kBatchBlocks),
             [](std::span<CodeWord> words, std::span<std::uint8_t> results) {
                 blockcode::ReferenceDecodeBatch(words, results);
             });
}

// The narrow kernel the batch decoder takes, called directly with its tables and path: the
// figure the one decoder's choice of kernel and path is measured against.
void BM_NarrowKernel(benchmark::State& state, const linearcode::BatchTableDecoder& decoder,
                     Source source, BatchPath path) {
    const linearcode::NarrowBatchTables& tables = *decoder.narrowTables();
    RunBatch(state, ReceivedWords(source, kBatchBlocks),
             [&tables, path](std::span<CodeWord> words, std::span<std::uint8_t> results) {
                 linearcode::DecodeNarrow(tables, words.data(), words.data(), results.data(),
                                          words.size(), path);
             });
}

void BM_ReferenceDecodeKernel(benchmark::State& state, Source source, BatchPath path) {
    BM_NarrowKernel(state, blockcode::ReferenceBatchDecoder(), source, path);
}

RomDecodeResult LiteralRomDecode(const ParityMatrix& m, const DecoderRom& r, CodeBits& b) {
    return literal::RomDecode(m, r, b);
}

DecoderRom ReferenceRom(const ParityMatrix& matrix) {
    DecoderRom rom;
    matrixdecoder::BuildDecoderRom(matrix, rom);
    return rom;
}

template <RomDecodeResult (*Decode)(const ParityMatrix&, const DecoderRom&, CodeBits&)>
void BM_RomDecode(benchmark::State& state, Source source) {
    const ParityMatrix matrix = testmatrices::ReferenceMatrix();
    const DecoderRom rom = ReferenceRom(matrix);
    RunOverBlocks(state, ReceivedBits(source), [&](CodeBits& bits) {
        const RomDecodeResult result = Decode(matrix, rom, bits);
        return static_cast<unsigned>(result.count) + (unsigned{result.nonzero} << 2) +
               (unsigned{result.syndrome} << 3);
    });
}

void BM_RomDecodeBatch(benchmark::State& state, Source source, BatchPath path) {
    const ParityMatrix matrix = testmatrices::ReferenceMatrix();
    const matrixdecoder::BatchDecoderUnderTest decoder(matrix, ReferenceRom(matrix));
    const linearcode::ForcedBatchPath forced(path);
    RunBatch(state, ReceivedWords(source, kBatchBlocks),
             [&](std::span<CodeWord> words, std::span<std::uint8_t> reports) {
                 decoder.Decode(words, reports);
             });
}

void BM_RomDecodeKernel(benchmark::State& state, Source source, BatchPath path) {
    const ParityMatrix matrix = testmatrices::ReferenceMatrix();
    const matrixdecoder::BatchDecoderUnderTest decoder(matrix, ReferenceRom(matrix));
    BM_NarrowKernel(state, decoder.batch(), source, path);
}

// The window builds the ROM and then steps its gauge through the percentage after every
// syndrome index: 2048 calls through a callback, timed here with a callback that only keeps
// the last figure.
void BM_BuildDecoderRom(benchmark::State& state, bool withProgress) {
    const ParityMatrix matrix = testmatrices::ReferenceMatrix();
    DecoderRom rom;
    int shown = -1;
    const std::function<void(int)> progress = [&shown](int percent) { shown = percent; };
    for (auto _ : state) {
        matrixdecoder::BuildDecoderRom(matrix, rom);
        if (withProgress) {
            for (int s = 0; s < matrixdecoder::kSyndromeCount; ++s)
                progress(matrixdecoder::BuildPercentAfter(s));
        }
        benchmark::DoNotOptimize(rom);
        benchmark::DoNotOptimize(shown);
    }
}

// The designer's loops report their progress themselves, after each syndrome index.
void BM_BuildDecoderRom_Literal(benchmark::State& state, bool withProgress) {
    const ParityMatrix matrix = testmatrices::ReferenceMatrix();
    DecoderRom rom;
    int shown = -1;
    const std::function<void(int)> progress = [&shown](int percent) { shown = percent; };
    for (auto _ : state) {
        literal::BuildDecoderRom(matrix, rom, withProgress ? progress : std::function<void(int)>{});
        benchmark::DoNotOptimize(rom);
        benchmark::DoNotOptimize(shown);
    }
}

// The batch table decoder of any code beside the bench's batch decoders: random code blocks of
// the preset with error patterns of weight 0..3 in equal shares, 1024 blocks (16 KiB) so that
// they, their reports and the tables stay in the first-level cache. "TableDecode/<code>" is the
// one-block TableDecoder::Decode on the same blocks, "TableDecode16/<code>" on them as 16-byte
// Word128 blocks.
constexpr std::size_t kTableBatchBlocks = 1024;

std::vector<linearcode::Word> CodeBlocksWithErrors(const linearcode::LinearCode& code) {
    std::mt19937_64 random(42);
    const int n = code.length();
    const linearcode::Word dataBits = linearcode::Word::FirstBits(code.dimension());
    std::vector<linearcode::Word> words;
    for (std::size_t i = 0; i < kTableBatchBlocks; ++i) {
        linearcode::Word errors;
        const int weight = static_cast<int>(random() % 4);
        while (errors.popcount() < weight) errors.set(static_cast<int>(random() % n));
        words.push_back(code.Encode(linearcode::Word(random(), random()) & dataBits) ^ errors);
    }
    return words;
}

// Blocks as Words (WordType linearcode::Word, the decoder's any-width form) or as the kernels'
// own 16-byte Word128 blocks.
template <class WordType>
void BM_TableDecodeBatch(benchmark::State& state, const char* name, BatchPath path) {
    const linearcode::ForcedBatchPath forced(path);
    const linearcode::LinearCode code = linearcode::MakePreset(name);
    const linearcode::BatchTableDecoder decoder(linearcode::BuildBoundedDistanceDecoder(code));
    const std::vector<linearcode::Word> wide = CodeBlocksWithErrors(code);
    const std::vector<WordType> blocks(wide.begin(), wide.end());
    std::vector<WordType> words;
    std::vector<std::uint8_t> reports(blocks.size());
    for (auto _ : state) {
        words = blocks;
        const auto start = std::chrono::steady_clock::now();
        decoder.Decode(words, reports);
        benchmark::DoNotOptimize(words.data());
        benchmark::DoNotOptimize(reports.data());
        benchmark::ClobberMemory();
        TimeSince(state, start);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blocks.size()));
}

// One block at a time as a Word, or as a 16-byte Word128.
template <class WordType>
void BM_TableDecode(benchmark::State& state, const char* name) {
    const linearcode::LinearCode code = linearcode::MakePreset(name);
    const linearcode::TableDecoder decoder = linearcode::BuildBoundedDistanceDecoder(code);
    const std::vector<linearcode::Word> wide = CodeBlocksWithErrors(code);
    RunOverBlocks(state, std::vector<WordType>(wide.begin(), wide.end()),
                  [&decoder](WordType& word) {
                      const auto out = decoder.Decode(word);
                      word = out.word;
                      return unsigned{out.report};
                  });
}

void RegisterTableDecoders() {
    for (const char* name : {"bch-32-21", "hsiao-72-64", "bch-63-51"}) {
        const std::string code = std::string("/") + name;
        benchmark::RegisterBenchmark(("TableDecode" + code).c_str(),
                                     BM_TableDecode<linearcode::Word>, name)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("TableDecode16" + code).c_str(),
                                     BM_TableDecode<linearcode::Word128>, name)
            ->UseManualTime();
        // The generic kernels have no AVX2 code: that path is the scalar one.
        for (const BatchPath path : linearcode::RunnableBatchPaths()) {
            if (path == BatchPath::kAvx2) continue;
            std::string suffix = "Batch_";
            for (const char c : linearcode::BatchPathName(path)) {
                if (std::isalnum(static_cast<unsigned char>(c))) suffix += c;
            }
            benchmark::RegisterBenchmark(("TableDecode" + suffix + code).c_str(),
                                         BM_TableDecodeBatch<linearcode::Word128>, name, path)
                ->UseManualTime();
            benchmark::RegisterBenchmark(("TableDecodeWords" + suffix + code).c_str(),
                                         BM_TableDecodeBatch<linearcode::Word>, name, path)
                ->UseManualTime();
        }
    }
}

// Names: the figure, "_Literal" for the literal version of its algorithm, "Batch_<path>" for
// the batch decoders, then "/" and the source of the blocks.
void RegisterAll() {
    benchmark::RegisterBenchmark("EncodeBCH/mix", BM_Encode<blockcode::EncodeBCH>)->UseManualTime();
    benchmark::RegisterBenchmark("EncodeBCH_Literal/mix", BM_Encode<literal::EncodeBCH>)
        ->UseManualTime();
    for (const Source source : {Source::kMix, Source::kBsc}) {
        const std::string input = std::string("/") + NameOf(source);
        benchmark::RegisterBenchmark(("ReferenceDecode" + input).c_str(),
                                     BM_ReferenceDecode<blockcode::ReferenceDecode>, source)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("ReferenceDecode_Literal" + input).c_str(),
                                     BM_ReferenceDecode<literal::ReferenceDecode>, source)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("RomDecode" + input).c_str(),
                                     BM_RomDecode<matrixdecoder::RomDecode>, source)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("RomDecode_Literal" + input).c_str(),
                                     BM_RomDecode<LiteralRomDecode>, source)
            ->UseManualTime();
        for (const BatchPath path : linearcode::RunnableBatchPaths()) {
            std::string key;
            for (const char c : linearcode::BatchPathName(path)) {
                if (std::isalnum(static_cast<unsigned char>(c))) key += c;
            }
            benchmark::RegisterBenchmark(("ReferenceDecodeBatch_" + key + input).c_str(),
                                         BM_ReferenceDecodeBatch, source, path)
                ->UseManualTime();
            benchmark::RegisterBenchmark(("ReferenceDecodeKernel_" + key + input).c_str(),
                                         BM_ReferenceDecodeKernel, source, path)
                ->UseManualTime();
            benchmark::RegisterBenchmark(("RomDecodeBatch_" + key + input).c_str(),
                                         BM_RomDecodeBatch, source, path)
                ->UseManualTime();
            benchmark::RegisterBenchmark(("RomDecodeKernel_" + key + input).c_str(),
                                         BM_RomDecodeKernel, source, path)
                ->UseManualTime();
        }
    }
    for (const bool withProgress : {false, true}) {
        const std::string name =
            withProgress ? "BuildDecoderRom + 2048 progress calls" : "BuildDecoderRom";
        benchmark::RegisterBenchmark(name.c_str(), BM_BuildDecoderRom, withProgress)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "_Literal").c_str(), BM_BuildDecoderRom_Literal,
                                     withProgress)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
    RegisterTableDecoders();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
