// A Verilog decoder, verilated, on every received block against the reference decoder
// (blockcode::ReferenceDecodeBatch): the agreement by the reference's result, counted block by
// block, so that it holds for a module whose output depends on more than the syndrome.
// Usage: verilator_judge MATRIX [THREADS] [BLOCKS] [flag]; BLOCKS as for verilator_all_blocks,
// "flag" when the module's report is an uncorrectable flag rather than a count.
//
// The wrapper bchtool_judge_every_block gives the module's ports fixed names: received[32:1] in,
// corrected[32:1] and report[7:0] out. Its report reads as the bench's decoder under test's does:
// a count of 1 or 2 as that many corrected; a count of 0 as "no error" on a block whose MATRIX
// syndrome is 0 and "uncorrectable" on any other; with a flag, a raised flag as uncorrectable
// and otherwise the number of positions the module toggled.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../all_blocks.h"
#include "Vjudged.h"
#include "analysis/syndrome_decoders.h"
#include "blockcode/batch_decode.h"
#include "verilated.h"

namespace {

std::uint32_t ReverseBits(std::uint32_t x) {
    x = (x >> 1 & 0x55555555u) | (x & 0x55555555u) << 1;
    x = (x >> 2 & 0x33333333u) | (x & 0x33333333u) << 2;
    x = (x >> 4 & 0x0F0F0F0Fu) | (x & 0x0F0F0F0Fu) << 4;
    return __builtin_bswap32(x);
}

struct Tally {
    std::array<std::uint64_t, 4> agree{};
    std::array<std::uint64_t, 4> disagree{};
};

class ChunkJudge {
public:
    ChunkJudge(const matrixdecoder::ParityMatrix& matrix, bool flag, Tally& total,
               std::mutex& totalMutex, allblocks::Differences& differences)
        : matrix_(matrix),
          flag_(flag),
          total_(total),
          totalMutex_(totalMutex),
          differences_(differences),
          model_(&context_) {}
    ~ChunkJudge() {
        model_.final();
        const std::lock_guard lock(totalMutex_);
        for (std::size_t r = 0; r < 4; ++r) {
            total_.agree[r] += tally_.agree[r];
            total_.disagree[r] += tally_.disagree[r];
        }
    }

    void operator()(std::uint32_t first) {
        for (std::uint32_t i = 0; i < allblocks::kChunk; ++i) received_[i] = first + i;
        blockcode::ReferenceDecodeBatch(received_, corrected_, results_);
        for (std::uint32_t i = 0; i < allblocks::kChunk; ++i) {
            const std::uint32_t received = received_[i];
            model_.received = ReverseBits(received);
            model_.eval();
            const std::uint32_t corrected = ReverseBits(model_.corrected);
            const unsigned report = model_.report;
            unsigned result = 0;
            if (flag_) {
                result =
                    report != 0 ? 3u : static_cast<unsigned>(std::popcount(corrected ^ received));
            } else {
                result = report != 0 ? report : matrix_.syndromeOf(received) != 0 ? 3u : 0u;
            }
            const unsigned reference = results_[i];
            if (corrected == corrected_[i] && result == reference) {
                ++tally_.agree[reference];
                continue;
            }
            ++tally_.disagree[reference];
            char line[128];
            std::snprintf(line, sizeof line,
                          "CodeWord %08x: the module gives %08x, result %u; the reference %08x, "
                          "result %u",
                          received, corrected, result, corrected_[i], reference);
            differences_.Record(line);
        }
    }

private:
    const matrixdecoder::ParityMatrix& matrix_;
    bool flag_;
    Tally& total_;
    std::mutex& totalMutex_;
    allblocks::Differences& differences_;
    Tally tally_;
    VerilatedContext context_;
    Vjudged model_;
    std::vector<blockcode::CodeWord> received_ =
        std::vector<blockcode::CodeWord>(allblocks::kChunk);
    std::vector<blockcode::CodeWord> corrected_ =
        std::vector<blockcode::CodeWord>(allblocks::kChunk);
    std::vector<std::uint8_t> results_ = std::vector<std::uint8_t>(allblocks::kChunk);
};

}  // namespace

int main(int argc, char** argv) {
    const bool flag = argc > 4 && std::strcmp(argv[4], "flag") == 0;
    const std::optional<allblocks::Run> run = allblocks::StartRun(argc < 4 ? argc : 4, argv);
    if (!run) return 2;

    Tally total;
    std::mutex totalMutex;
    allblocks::Differences differences;
    const double seconds = allblocks::CheckChunks(*run, [&] {
        return std::make_unique<ChunkJudge>(run->matrix, flag, total, totalMutex, differences);
    });

    std::printf("Matrix: %s\n", run->matrixFile);
    std::printf(
        "Received blocks: %llu of 4294967296, every one simulated, on %u threads, in %.1f s "
        "(%.2f ns per block per thread)\n",
        static_cast<unsigned long long>(run->blocks), run->threads, seconds,
        seconds * 1e9 * run->threads / static_cast<double>(run->blocks));
    std::printf("\nreference result        blocks       agree    disagree\n");
    std::uint64_t agree = 0, disagree = 0;
    for (int r = 0; r < 4; ++r) {
        const auto report = static_cast<analysis::Report>(r);
        const std::uint64_t a = total.agree[static_cast<std::size_t>(r)];
        const std::uint64_t d = total.disagree[static_cast<std::size_t>(r)];
        const std::string name =
            std::to_string(r) + " " + std::string(analysis::ReportName(report));
        std::printf("%-16s %12llu %11llu %11llu\n", name.c_str(),
                    static_cast<unsigned long long>(a + d), static_cast<unsigned long long>(a),
                    static_cast<unsigned long long>(d));
        agree += a;
        disagree += d;
    }
    std::printf("%-16s %12llu %11llu %11llu\n", "all",
                static_cast<unsigned long long>(agree + disagree),
                static_cast<unsigned long long>(agree), static_cast<unsigned long long>(disagree));
    if (differences.count() > 0) std::printf("\nThe first disagreements:\n");
    differences.PrintExamples();
    return 0;
}
