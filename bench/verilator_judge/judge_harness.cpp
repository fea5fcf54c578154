// A Verilog decoder, verilated, on every received block against the reference decoder
// (blockcode::ReferenceDecodeBatch): the agreement by the reference's result, counted block by
// block, so that it holds for a module whose output depends on more than the syndrome.
// Usage: verilator_judge MATRIX [THREADS] [BLOCKS] [--shard I/N] [--partial FILE]; BLOCKS as for
// verilator_all_blocks. --shard runs only shard I of N of the blocks' units (65536 consecutive
// blocks each, shards/shard.h); --partial writes what was counted as a partial result
// (shards/partial_result.h) for `bchtool merge`, which a sharded run needs.
//
// The wrapper bchtool_judge_every_block gives the module's ports fixed names: received[32:1] in,
// corrected[32:1] and report[7:0] out. Its report reads as the bench's decoder under test's does:
// a count of 1 or 2 as that many corrected; a count of 0 as "no error" on a block whose MATRIX
// syndrome is 0 and "uncorrectable" on any other; with a flag (JUDGED_FLAG), a raised flag as
// uncorrectable and otherwise the number of positions the module toggled. The build names the
// module it verilated: JUDGED_FILE, JUDGED_TOP and JUDGED_PORTS (the roles as
// received=NAME,corrected=NAME,count=NAME or flag=NAME), which a partial result records with the
// file's SHA-256, so that the merge refuses the shards of another module or another wiring.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../all_blocks.h"
#include "Vjudged.h"
#include "analysis/syndrome_decoders.h"
#include "blockcode/batch_decode.h"
#include "files/io_error.h"
#include "files/output_file.h"
#include "linearcode/word.h"
#include "shards/partial_result.h"
#include "shards/progress_line.h"
#include "shards/sha256.h"
#include "shards/shard.h"
#include "shards/sweep_names.h"
#include "verilated.h"

namespace {

constexpr bool kFlag = JUDGED_FLAG != 0;
constexpr std::size_t kListed = 10;  // the first disagreements kept, by block
constexpr int kUnitBits = 16;        // a unit of a sweep is one chunk of 2^16 blocks

// The count names of an agreement sweep, as compare's partial results spell them.
constexpr std::array<std::string_view, 4> kRowKeys = {"noError", "oneCorrected", "twoCorrected",
                                                      "uncorrectable"};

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

struct Disagreement {
    std::uint32_t block = 0;
    std::uint32_t corrected = 0;
    unsigned result = 0;
    std::uint32_t referenceCorrected = 0;
    unsigned reference = 0;
};

// What every worker found, added when each one ends.
struct Findings {
    std::mutex mutex;
    Tally total;
    std::vector<Disagreement> first;  // each worker's first kListed, ascending once sorted
};

class ChunkJudge {
public:
    ChunkJudge(const matrixdecoder::ParityMatrix& matrix, Findings& findings)
        : matrix_(matrix), findings_(findings), model_(&context_) {}
    ~ChunkJudge() {
        model_.final();
        const std::lock_guard lock(findings_.mutex);
        for (std::size_t r = 0; r < 4; ++r) {
            findings_.total.agree[r] += tally_.agree[r];
            findings_.total.disagree[r] += tally_.disagree[r];
        }
        findings_.first.insert(findings_.first.end(), first_.begin(), first_.end());
    }
    ChunkJudge(const ChunkJudge&) = delete;
    ChunkJudge& operator=(const ChunkJudge&) = delete;

    // A worker takes its chunks in ascending order, so its first kListed are its lowest blocks.
    void operator()(std::uint32_t firstBlock) {
        for (std::uint32_t i = 0; i < allblocks::kChunk; ++i) received_[i] = firstBlock + i;
        blockcode::ReferenceDecodeBatch(received_, corrected_, results_);
        for (std::uint32_t i = 0; i < allblocks::kChunk; ++i) {
            const std::uint32_t received = received_[i];
            model_.received = ReverseBits(received);
            model_.eval();
            const std::uint32_t corrected = ReverseBits(model_.corrected);
            const unsigned report = model_.report;
            unsigned result = 0;
            if (kFlag) {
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
            if (first_.size() < kListed)
                first_.push_back({received, corrected, result, corrected_[i], reference});
        }
    }

private:
    const matrixdecoder::ParityMatrix& matrix_;
    Findings& findings_;
    Tally tally_;
    std::vector<Disagreement> first_;
    VerilatedContext context_;
    Vjudged model_;
    std::vector<blockcode::CodeWord> received_ =
        std::vector<blockcode::CodeWord>(allblocks::kChunk);
    std::vector<blockcode::CodeWord> corrected_ =
        std::vector<blockcode::CodeWord>(allblocks::kChunk);
    std::vector<std::uint8_t> results_ = std::vector<std::uint8_t>(allblocks::kChunk);
};

// The options beside the positional MATRIX [THREADS] [BLOCKS].
struct Options {
    std::vector<char*> positional;  // argv[0] first, as allblocks::StartRun reads it
    std::optional<shards::Shard> shard;
    std::optional<std::string> partial;
};

std::optional<Options> ReadOptions(int argc, char** argv) {
    Options options;
    options.positional.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg != "--shard" && arg != "--partial") {
            options.positional.push_back(argv[i]);
            continue;
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "%s needs a value\n", argv[i]);
            return std::nullopt;
        }
        const char* value = argv[++i];
        if (arg == "--partial") {
            if (*value == '\0') {
                std::fprintf(stderr, "--partial needs a file name\n");
                return std::nullopt;
            }
            options.partial = value;
            continue;
        }
        try {
            options.shard = shards::ParseShard(value);
        } catch (const std::invalid_argument& e) {
            std::fprintf(stderr, "--shard: %s\n", e.what());
            return std::nullopt;
        }
    }
    if (options.shard && !options.partial) {
        std::fprintf(stderr,
                     "--shard needs --partial FILE: a shard's counts are for bchtool merge\n");
        return std::nullopt;
    }
    return options;
}

// The blocks run, as compare's --slice names them: the first 2^(32-k) blocks are those whose
// positions k..1 (the block's top k bits) read zero. Nothing for a count that is no such slice.
std::optional<std::string> SliceText(std::uint64_t blocks) {
    if (blocks == allblocks::kAllBlocks) return "all";
    if (!std::has_single_bit(blocks)) return std::nullopt;
    const int fixed = 32 - std::countr_zero(blocks);
    return "positions " + std::to_string(fixed) + "..1 read " +
           std::string(static_cast<std::size_t>(fixed), '0');
}

// The digest compare gives the same matrix: of its 32 columns, not of how its file spells them.
std::string MatrixDigest(const matrixdecoder::ParityMatrix& matrix) {
    std::string columns;
    for (int a = 1; a <= 32; ++a) columns += std::to_string(matrix.column(a)) + (a < 32 ? "," : "");
    return "sha256:" + shards::Sha256Hex(columns);
}

std::string BlockText(std::uint32_t block) {
    return linearcode::TextOfWord(linearcode::Word::FromUint32(block), 32);
}

shards::PartialResult ResultOf(const allblocks::Run& run, const std::string& slice,
                               const std::string& moduleDigest, const shards::Shard& shard,
                               const shards::UnitRange& units, const Tally& total,
                               const std::vector<Disagreement>& first) {
    const std::string top = JUDGED_TOP;
    shards::PartialResult result;
    result.tool = "bench/verilator_judge";
    result.sweep = shards::kVerilatorJudgeSweep;
    result.inputs = {{"matrix", MatrixDigest(run.matrix)},
                     {"code", "bch-32-21"},
                     {"slice", slice},
                     {"decoder", "sha256:" + moduleDigest + " " + top},
                     {"ports", JUDGED_PORTS}};
    result.names = {{"matrix", run.matrixFile},
                    {"decoderUnderTest", "Verilog module " + top + " in " + JUDGED_FILE},
                    {"module", JUDGED_FILE},
                    {"top", top}};
    result.shard = shard;
    result.totalUnits = run.blocks >> kUnitBits;
    result.units = units;
    result.blocksPerUnit = std::uint64_t{1} << kUnitBits;
    for (std::size_t r = 0; r < kRowKeys.size(); ++r) {
        const std::string row(kRowKeys[r]);
        result.counts.emplace_back(row + ".agree", total.agree[r]);
        result.counts.emplace_back(row + ".disagree", total.disagree[r]);
    }
    result.exampleLimit = kListed;
    for (const Disagreement& d : first) {
        shards::AddExample(result, {d.block,
                                    {{"block", BlockText(d.block)},
                                     {"referenceBlock", BlockText(d.referenceCorrected)},
                                     {"referenceResult", d.reference},
                                     {"underTestBlock", BlockText(d.corrected)},
                                     {"underTestResult", d.result}}});
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = ReadOptions(argc, argv);
    if (!options) return 2;
    std::vector<char*> positional = options->positional;
    if (positional.size() > 4) {
        std::fprintf(stderr, "unexpected argument %s (MATRIX [THREADS] [BLOCKS] and options)\n",
                     positional[4]);
        return 2;
    }
    const std::optional<allblocks::Run> run =
        allblocks::StartRun(static_cast<int>(positional.size()), positional.data());
    if (!run) return 2;

    const shards::Shard shard = options->shard.value_or(shards::Shard{});
    shards::UnitRange units;
    try {
        units = shards::UnitsOfShard(shard, run->blocks >> kUnitBits);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "--shard %s: %s\n", shard.text().c_str(), e.what());
        return 2;
    }
    const std::optional<std::string> slice = SliceText(run->blocks);
    std::string moduleDigest;
    if (options->partial) {
        if (!slice) {
            std::fprintf(stderr,
                         "BLOCKS %llu: a partial result is of 2^32 blocks or of a power of two "
                         "of them, the blocks whose last positions read zero\n",
                         static_cast<unsigned long long>(run->blocks));
            return 2;
        }
        try {
            files::CheckOutputs({{*options->partial, "partial result"}},
                                {{{run->matrixFile, "matrix"}, {JUDGED_FILE, "Verilog module"}}});
            // A directory that takes no file fails the write after the sweep, not before it.
            const std::filesystem::path target(*options->partial);
            const std::filesystem::path directory =
                target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
            if (access(target.c_str(), W_OK) != 0 && access(directory.c_str(), W_OK) != 0)
                throw files::IoError(*options->partial,
                                     std::string("cannot write: ") + std::strerror(errno));
            moduleDigest = shards::Sha256OfFile(JUDGED_FILE);
        } catch (const files::IoError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    }

    Findings findings;
    std::atomic<std::uint64_t> next{units.first};
    std::atomic<std::uint64_t> unitsDone{0};
    const auto start = std::chrono::steady_clock::now();
    const auto secondsSinceStart = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < run->threads; ++t) {
        workers.emplace_back([&] {
            ChunkJudge judge(run->matrix, findings);
            for (std::uint64_t unit = next++; unit < units.end; unit = next++) {
                judge(static_cast<std::uint32_t>(unit << kUnitBits));
                ++unitsDone;
            }
        });
    }
    // At near a microsecond a block a sweep takes hours: on a terminal, a line of its progress
    // with the time left, redrawn while the workers run.
    if (isatty(STDERR_FILENO) == 1) {
        shards::ProgressLine line("Verilog module");
        for (;;) {
            const std::uint64_t done = unitsDone.load();
            const std::string text =
                line.Redraw(done << kUnitBits, units.size() << kUnitBits, secondsSinceStart());
            std::fputs(text.c_str(), stderr);
            if (done == units.size()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    for (std::thread& worker : workers) worker.join();
    const double seconds = secondsSinceStart();
    std::ranges::sort(findings.first, {}, &Disagreement::block);
    if (findings.first.size() > kListed) findings.first.resize(kListed);

    const std::uint64_t blocks = units.size() << kUnitBits;
    std::string part;
    if (!shard.whole()) {
        part = " (shard " + shard.text() + " of " +
               (run->blocks == allblocks::kAllBlocks ? std::string("all")
                                                     : "the first " + std::to_string(run->blocks)) +
               ")";
    }
    std::printf("Matrix: %s\n", run->matrixFile);
    std::printf(
        "Received blocks: %llu of 4294967296%s, every one simulated, on %u threads, in %.1f s "
        "(%.2f ns per block per thread)\n",
        static_cast<unsigned long long>(blocks), part.c_str(), run->threads, seconds,
        seconds * 1e9 * run->threads / static_cast<double>(blocks));
    std::printf("\nreference result        blocks       agree    disagree\n");
    std::uint64_t agree = 0, disagree = 0;
    for (int r = 0; r < 4; ++r) {
        const auto report = static_cast<analysis::Report>(r);
        const std::uint64_t a = findings.total.agree[static_cast<std::size_t>(r)];
        const std::uint64_t d = findings.total.disagree[static_cast<std::size_t>(r)];
        const std::string name =
            std::to_string(r) + " " + std::string(analysis::ReportName(report));
        const std::uint64_t rowBlocks = a + d;
        std::printf("%-16s %12llu %11llu %11llu\n", name.c_str(),
                    static_cast<unsigned long long>(rowBlocks), static_cast<unsigned long long>(a),
                    static_cast<unsigned long long>(d));
        agree += a;
        disagree += d;
    }
    const std::uint64_t allBlocks = agree + disagree;
    std::printf("%-16s %12llu %11llu %11llu\n", "all", static_cast<unsigned long long>(allBlocks),
                static_cast<unsigned long long>(agree), static_cast<unsigned long long>(disagree));
    if (!findings.first.empty()) std::printf("\nThe first disagreements:\n");
    for (const Disagreement& d : findings.first) {
        std::printf(
            "  CodeWord %08x: the module gives %08x, result %u; the reference %08x, "
            "result %u\n",
            d.block, d.corrected, d.result, d.referenceCorrected, d.reference);
    }

    if (options->partial) {
        const shards::PartialResult result =
            ResultOf(*run, *slice, moduleDigest, shard, units, findings.total, findings.first);
        try {
            files::ReplaceFile(
                *options->partial, shards::ToJson(result).dump(2) + "\n",
                {{{run->matrixFile, "matrix"}, {JUDGED_FILE, "Verilog module"}}, "partial result"});
        } catch (const files::IoError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    }
    return 0;
}
