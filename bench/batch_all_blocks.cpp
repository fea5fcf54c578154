// Both batch decoders, on every path this processor runs, against the one-block decoders on every
// one of the 2^32 received blocks: blockcode::ReferenceDecodeBatch against ReferenceDecode, and
// matrixdecoder::BatchDecoderUnderTest against RomDecode, built from the same matrix file.
// Usage: batch_all_blocks MATRIX [THREADS] [BLOCKS]; BLOCKS (a multiple of 65536, default 2^32)
// runs the first BLOCKS blocks only. Exit status 0 when every block agrees, 1 when one does not.
//
// Each thread takes chunks of 65536 consecutive blocks, decodes each chunk once with the
// one-block decoders and once per path and decoder with the batch decoders, and compares
// corrected block and result block by block.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "blockcode/batch_decode.h"
#include "blockcode/reference_decoder.h"
#include "matrixdecoder/batch_decode.h"
#include "matrixdecoder/decoder_rom.h"
#include "matrixdecoder/io_error.h"
#include "matrixdecoder/parity_matrix.h"

namespace {

using blockcode::BatchPath;
using blockcode::CodeWord;

constexpr std::uint64_t kAllBlocks = std::uint64_t{1} << 32;
constexpr std::uint32_t kChunk = 1u << 16;

struct Tally {
    std::mutex mutex;
    std::uint64_t differing = 0;        // block decodes
    std::vector<std::string> examples;  // the first few differences

    void Record(CodeWord word, std::string_view decoder, BatchPath path) {
        const std::lock_guard lock(mutex);
        if (++differing <= 10) {
            char line[96];
            std::snprintf(line, sizeof line, "CodeWord %08x: %.*s on the %.*s path", word,
                          static_cast<int>(decoder.size()), decoder.data(),
                          static_cast<int>(BatchPathName(path).size()), BatchPathName(path).data());
            examples.emplace_back(line);
        }
    }
};

struct Decoders {
    const matrixdecoder::ParityMatrix& matrix;
    const matrixdecoder::DecoderRom& rom;
    const matrixdecoder::BatchDecoderUnderTest& underTest;
    const std::vector<BatchPath>& paths;
};

void CheckChunks(const Decoders& decoders, std::uint64_t chunks, std::atomic<std::uint64_t>& next,
                 Tally& tally) {
    std::vector<CodeWord> received(kChunk), reference(kChunk), underTest(kChunk), corrected(kChunk);
    std::vector<std::uint8_t> referenceResults(kChunk), underTestReports(kChunk), results(kChunk);
    for (std::uint64_t chunk = next++; chunk < chunks; chunk = next++) {
        const auto first = static_cast<CodeWord>(chunk * kChunk);
        for (std::uint32_t i = 0; i < kChunk; ++i) {
            received[i] = first + i;
            reference[i] = received[i];
            referenceResults[i] =
                static_cast<std::uint8_t>(blockcode::ReferenceDecode(reference[i]));
            blockcode::CodeBits bits = blockcode::UnpackBits(received[i]);
            underTestReports[i] = matrixdecoder::ReportOf(
                matrixdecoder::RomDecode(decoders.matrix, decoders.rom, bits));
            underTest[i] = blockcode::PackBits(bits);
        }
        for (const BatchPath path : decoders.paths) {
            blockcode::ReferenceDecodeBatch(received, corrected, results, path);
            for (std::uint32_t i = 0; i < kChunk; ++i) {
                if (corrected[i] != reference[i] || results[i] != referenceResults[i])
                    tally.Record(received[i], "ReferenceDecodeBatch", path);
            }
            decoders.underTest.Decode(received, corrected, results, path);
            for (std::uint32_t i = 0; i < kChunk; ++i) {
                if (corrected[i] != underTest[i] || results[i] != underTestReports[i])
                    tally.Record(received[i], "BatchDecoderUnderTest", path);
            }
        }
    }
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
    const matrixdecoder::BatchDecoderUnderTest underTest(matrix, rom);
    const std::vector<BatchPath> paths = blockcode::RunnableBatchPaths();
    const Decoders decoders{matrix, rom, underTest, paths};

    Tally tally;
    std::atomic<std::uint64_t> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back(CheckChunks, std::cref(decoders), blocks / kChunk, std::ref(next),
                             std::ref(tally));
    }
    for (std::thread& worker : workers) worker.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::string pathNames;
    for (const BatchPath path : paths) {
        if (!pathNames.empty()) pathNames += ", ";
        pathNames += blockcode::BatchPathName(path);
    }
    std::printf("Matrix: %s\n", argv[1]);
    std::printf("Received blocks: %llu of 4294967296, on %u threads, in %.1f s\n",
                static_cast<unsigned long long>(blocks), threads, seconds);
    std::printf("Paths: %s\n", pathNames.c_str());
    for (const std::string& example : tally.examples) std::printf("  %s\n", example.c_str());
    std::printf("Block decodes that differ from the one-block decoders: %llu\n",
                static_cast<unsigned long long>(tally.differing));
    return tally.differing == 0 ? 0 : 1;
}
