// The Verilog decoder under test, verilated, on every one of the 2^32 received blocks, against
// the library's decoder under test (matrixdecoder::BatchDecoderUnderTest) built from the same
// matrix file. Usage: verilator_all_blocks MATRIX [THREADS] [BLOCKS]; BLOCKS (a multiple of
// 65536, default 2^32) runs the first BLOCKS blocks only.
//
// The module's port received[32:1] is the model's 32-bit value with received[p] at bit p - 1;
// the library's CodeWord holds position p at bit 32 - p, so one is the other with its bits
// reversed. Each thread owns one model and takes chunks of 65536 consecutive words.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../all_blocks.h"
#include "Vdecoder.h"
#include "matrixdecoder/batch_decode.h"
#include "verilated.h"

namespace {

std::uint32_t ReverseBits(std::uint32_t x) {
    x = (x >> 1 & 0x55555555u) | (x & 0x55555555u) << 1;
    x = (x >> 2 & 0x33333333u) | (x & 0x33333333u) << 2;
    x = (x >> 4 & 0x0F0F0F0Fu) | (x & 0x0F0F0F0Fu) << 4;
    return __builtin_bswap32(x);
}

// Checks the chunk of blocks first .. first + kChunk - 1 on the thread's own model.
class ChunkChecker {
public:
    ChunkChecker(const matrixdecoder::ParityMatrix& matrix,
                 const matrixdecoder::BatchDecoderUnderTest& decoder,
                 allblocks::Differences& differences)
        : matrix_(matrix), decoder_(decoder), differences_(differences), model_(&context_) {}
    ~ChunkChecker() { model_.final(); }

    void operator()(std::uint32_t first) {
        for (std::uint32_t i = 0; i < allblocks::kChunk; ++i) words_[i] = first + i;
        decoder_.Decode(words_, reports_);
        for (std::uint32_t i = 0; i < allblocks::kChunk; ++i) {
            const std::uint32_t received = first + i;
            model_.received = ReverseBits(received);
            model_.eval();
            // The library's report folds count and flag: 0 zero syndrome, 1 or 2 toggled,
            // 3 nonzero with nothing toggled.
            const unsigned report = reports_[i];
            const bool nonzero = report != 0;
            const unsigned count = report == 3 ? 0 : report;
            std::string what;
            if (ReverseBits(model_.corrected) != words_[i]) what += " corrected";
            if (model_.count != count) what += " count";
            if ((model_.nonzero != 0) != nonzero) what += " nonzero";
            if (model_.syndrome != matrix_.syndromeOf(received)) what += " syndrome";
            if (!what.empty()) {
                char line[32];
                std::snprintf(line, sizeof line, "CodeWord %08x:", received);
                differences_.Record(line + what + " differ");
            }
        }
    }

private:
    const matrixdecoder::ParityMatrix& matrix_;
    const matrixdecoder::BatchDecoderUnderTest& decoder_;
    allblocks::Differences& differences_;
    VerilatedContext context_;
    Vdecoder model_;
    std::vector<blockcode::CodeWord> words_ = std::vector<blockcode::CodeWord>(allblocks::kChunk);
    std::vector<std::uint8_t> reports_ = std::vector<std::uint8_t>(allblocks::kChunk);
};

}  // namespace

int main(int argc, char** argv) {
    const std::optional<allblocks::Run> run = allblocks::StartRun(argc, argv);
    if (!run) return 2;
    const matrixdecoder::BatchDecoderUnderTest decoder(run->matrix, run->rom);

    allblocks::Differences differences;
    const double seconds = allblocks::CheckChunks(
        *run, [&] { return std::make_unique<ChunkChecker>(run->matrix, decoder, differences); });

    std::printf("Matrix: %s\n", run->matrixFile);
    std::printf(
        "Received blocks: %llu of 4294967296, on %u threads, in %.1f s (%.2f ns per "
        "block per thread)\n",
        static_cast<unsigned long long>(run->blocks), run->threads, seconds,
        seconds * 1e9 * run->threads / static_cast<double>(run->blocks));
    differences.PrintExamples();
    std::printf("Differences from the library's decoder under test: %llu\n",
                static_cast<unsigned long long>(differences.count()));
    return differences.count() == 0 ? 0 : 1;
}
