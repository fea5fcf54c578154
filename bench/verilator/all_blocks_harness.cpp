// The Verilog decoder under test, verilated, on every one of the 2^32 received blocks, against
// the library's decoder under test (matrixdecoder::BatchDecoderUnderTest) built from the same
// matrix file. Usage: verilator_all_blocks MATRIX [THREADS] [BLOCKS]; BLOCKS (a multiple of
// 65536, default 2^32) runs the first BLOCKS blocks only.
//
// The module's port received[32:1] is the model's 32-bit value with received[p] at bit p - 1;
// the library's CodeWord holds position p at bit 32 - p, so one is the other with its bits
// reversed. Each thread owns one model and takes chunks of 65536 consecutive words.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Vdecoder.h"
#include "matrixdecoder/batch_decode.h"
#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/io_error.h"
#include "matrixdecoder/parity_matrix.h"
#include "verilated.h"

namespace {

constexpr std::uint64_t kAllBlocks = std::uint64_t{1} << 32;
constexpr std::uint32_t kChunk = 1u << 16;

std::uint32_t ReverseBits(std::uint32_t x) {
    x = (x >> 1 & 0x55555555u) | (x & 0x55555555u) << 1;
    x = (x >> 2 & 0x33333333u) | (x & 0x33333333u) << 2;
    x = (x >> 4 & 0x0F0F0F0Fu) | (x & 0x0F0F0F0Fu) << 4;
    return __builtin_bswap32(x);
}

struct Tally {
    std::mutex mutex;
    std::uint64_t differing = 0;        // blocks
    std::vector<std::string> examples;  // the first few differences

    void Record(std::uint32_t word, const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        if (++differing <= 10) {
            char line[32];
            std::snprintf(line, sizeof line, "CodeWord %08x:", word);
            examples.push_back(line + what + " differ");
        }
    }
};

void CheckChunks(const matrixdecoder::ParityMatrix& matrix,
                 const matrixdecoder::BatchDecoderUnderTest& decoder, std::uint64_t chunks,
                 std::atomic<std::uint64_t>& next, Tally& tally) {
    VerilatedContext context;
    Vdecoder model(&context);
    std::vector<blockcode::CodeWord> words(kChunk);
    std::vector<std::uint8_t> reports(kChunk);
    for (std::uint64_t chunk = next++; chunk < chunks; chunk = next++) {
        const auto first = static_cast<std::uint32_t>(chunk * kChunk);
        for (std::uint32_t i = 0; i < kChunk; ++i) words[i] = first + i;
        decoder.Decode(words, reports);
        for (std::uint32_t i = 0; i < kChunk; ++i) {
            const std::uint32_t received = first + i;
            model.received = ReverseBits(received);
            model.eval();
            // The library's report folds count and flag: 0 zero syndrome, 1 or 2 toggled,
            // 3 nonzero with nothing toggled.
            const unsigned report = reports[i];
            const bool nonzero = report != 0;
            const unsigned count = report == 3 ? 0 : report;
            std::string what;
            if (ReverseBits(model.corrected) != words[i]) what += " corrected";
            if (model.count != count) what += " count";
            if ((model.nonzero != 0) != nonzero) what += " nonzero";
            if (model.syndrome != matrix.syndromeOf(received)) what += " syndrome";
            if (!what.empty()) tally.Record(received, what);
        }
    }
    model.final();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MATRIX [THREADS] [BLOCKS]\n", argv[0]);
        return 2;
    }
    unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 0;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t blocks = argc > 3 ? std::strtoull(argv[3], nullptr, 0) : kAllBlocks;
    if (blocks == 0 || blocks > kAllBlocks || blocks % kChunk != 0) {
        std::fprintf(stderr, "BLOCKS must be a multiple of %u up to 2^32\n", kChunk);
        return 2;
    }

    matrixdecoder::ParityMatrix matrix;
    try {
        matrixdecoder::LoadParityMatrix(argv[1], matrix);
    } catch (const matrixdecoder::IoError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    matrixdecoder::DecoderRom rom;
    matrixdecoder::BuildDecoderRom(matrix, rom);
    const matrixdecoder::BatchDecoderUnderTest decoder(matrix, rom);

    Tally tally;
    std::atomic<std::uint64_t> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back(CheckChunks, std::cref(matrix), std::cref(decoder), blocks / kChunk,
                             std::ref(next), std::ref(tally));
    }
    for (std::thread& worker : workers) worker.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("Matrix: %s\n", argv[1]);
    std::printf(
        "Received blocks: %llu of 4294967296, on %u threads, in %.1f s (%.2f ns per "
        "block per thread)\n",
        static_cast<unsigned long long>(blocks), threads, seconds,
        seconds * 1e9 * threads / static_cast<double>(blocks));
    for (const std::string& example : tally.examples) std::printf("  %s\n", example.c_str());
    std::printf("Differences from the library's decoder under test: %llu\n",
                static_cast<unsigned long long>(tally.differing));
    return tally.differing == 0 ? 0 : 1;
}
