// The frame the all-blocks checks share (batch_all_blocks, verilator/all_blocks_harness): the
// command line MATRIX [THREADS] [BLOCKS], the matrix and its ROM, chunks of 65536 consecutive
// blocks handed out to worker threads, and the count of differences with the first few named.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/workers.h"
#include "files/io_error.h"
#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/parity_matrix.h"

namespace allblocks {

inline constexpr std::uint64_t kAllBlocks = std::uint64_t{1} << 32;
inline constexpr std::uint32_t kChunk = 1u << 16;

struct Run {
    const char* matrixFile;
    unsigned threads;
    std::uint64_t blocks;  // the first `blocks` received blocks, a multiple of kChunk
    matrixdecoder::ParityMatrix matrix;
    matrixdecoder::DecoderRom rom;
};

// Reads the command line and loads the matrix; on a fault says why and gives nothing (the tool
// then exits with 2). THREADS 0 or absent means every core.
inline std::optional<Run> StartRun(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MATRIX [THREADS] [BLOCKS]\n", argv[0]);
        return std::nullopt;
    }
    Run run{argv[1],
            argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 0u,
            argc > 3 ? std::strtoull(argv[3], nullptr, 0) : kAllBlocks,
            {},
            {}};
    if (run.threads == 0) run.threads = analysis::AvailableProcessors();
    if (run.blocks == 0 || run.blocks > kAllBlocks || run.blocks % kChunk != 0) {
        std::fprintf(stderr, "BLOCKS must be a multiple of %u up to 2^32\n", kChunk);
        return std::nullopt;
    }
    try {
        matrixdecoder::LoadParityMatrix(run.matrixFile, run.matrix);
    } catch (const files::IoError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return std::nullopt;
    }
    matrixdecoder::BuildDecoderRom(run.matrix, run.rom);
    return run;
}

// What the workers found, from every thread.
class Differences {
public:
    void Record(std::string what) {
        const std::lock_guard lock(mutex_);
        if (++count_ <= 10) examples_.push_back(std::move(what));
    }
    std::uint64_t count() const { return count_; }
    // The first ten, each on a line of its own.
    void PrintExamples() const {
        for (const std::string& example : examples_) std::printf("  %s\n", example.c_str());
    }

private:
    std::mutex mutex_;
    std::uint64_t count_ = 0;
    std::vector<std::string> examples_;
};

// Runs the run's chunks on its threads and returns the seconds taken. Each thread calls
// makeWorker() once for a pointer to its own worker, then the worker with the first block of
// every chunk it takes.
template <typename MakeWorker>
double CheckChunks(const Run& run, const MakeWorker& makeWorker) {
    std::atomic<std::uint64_t> next{0};
    const std::uint64_t chunks = run.blocks / kChunk;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < run.threads; ++t) {
        workers.emplace_back([&] {
            const auto worker = makeWorker();
            for (std::uint64_t chunk = next++; chunk < chunks; chunk = next++)
                (*worker)(static_cast<std::uint32_t>(chunk * kChunk));
        });
    }
    for (std::thread& worker : workers) worker.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace allblocks
