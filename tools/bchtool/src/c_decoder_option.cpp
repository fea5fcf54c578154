// The C function as compare's decoder under test.
#include "c_decoder_option.h"

#include <chrono>
#include <cstdio>

#include "bchtool/drawing.h"
#include "cdecoder/c_decoder_sweep.h"
#include "linearcode/word.h"
#include "shards/sha256.h"

namespace bchtool {
namespace {

constexpr std::size_t kListedBlocks = 10;

std::string BlockText(analysis::CodeWord block) {
    return linearcode::TextOfWord(linearcode::Word::FromUint32(block), analysis::kPositions);
}

// "\rC function:  37% of 4294967296 blocks, 3.1 s" redrawn in place.
cdecoder::SweepProgress TerminalProgress(std::ostream& err) {
    const auto start = std::chrono::steady_clock::now();
    return [&err, start](std::uint64_t done, std::uint64_t total) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char line[96];
        std::snprintf(line, sizeof line, "\rC function: %3d%% of %llu blocks, %.1f s",
                      static_cast<int>(100 * done / total), static_cast<unsigned long long>(total),
                      seconds);
        err << line << (done == total ? "\n" : "") << std::flush;
    };
}

std::string FailureText(const cdecoder::SweepFailure& failure, int length) {
    using Kind = cdecoder::SweepFailure::Kind;
    const std::string did = failure.kind == Kind::kCrash  ? "crashed"
                            : failure.kind == Kind::kHang ? "hung"
                                                          : "ended its process";
    std::string where;
    if (failure.block) {
        where = " on block " + linearcode::TextOfWord(*failure.block, length);
    } else if (!failure.inFlight.empty()) {
        where = " on one of the blocks";
        for (const linearcode::Word& block : failure.inFlight)
            where += " " + linearcode::TextOfWord(block, length);
    }
    return did + where + " (" + failure.what + ")";
}

}  // namespace

void CDecoderOption::Add(CLI::App& sub) {
    library_ = sub.add_option("--c-library", libraryFile_,
                              "Judge the C function --symbol of this shared library "
                              "(bchbench_decoder.h) instead of the ROM, over every block")
                   ->type_name("LIB.so");
    CLI::Option* symbol = sub.add_option("--symbol", symbol_, "The decoder function of --c-library")
                              ->type_name("NAME");
    library_->needs(symbol);
    symbol->needs(library_);
    sub.add_option("--call-seconds", callSeconds_,
                   "Time limit of one call of the C function, in seconds (default: 10); a call "
                   "that has not returned by then is a hang")
        ->type_name("SECONDS")
        ->check(CLI::PositiveNumber)
        ->needs(library_);
}

std::vector<std::string> CDecoderOption::Inputs() const {
    if (!given()) return {};
    return {libraryFile_};
}

int CDecoderOption::Run(const CommandContext& context, const std::string& matrixFile,
                        const SweepOption& sweep, unsigned threads, bool json,
                        const std::optional<std::string>& mapFile) const {
    const matrixdecoder::ParityMatrix matrix = LoadMatrix(context, matrixFile);
    const std::string digest = shards::Sha256OfFile(libraryFile_);
    const std::string origin = "the C function " + symbol_ + " in " + libraryFile_;
    shards::PartialResult result = sweep.Begin(
        kCDecoderSweep, matrix, matrixFile, {{"decoder", "sha256:" + digest + " " + symbol_}},
        {{"decoderUnderTest", origin}, {"library", libraryFile_}, {"symbol", symbol_}});
    result.exampleLimit = kListedBlocks;

    cdecoder::SweepOptions options;
    options.threads = threads;
    options.callLimit = std::chrono::milliseconds(static_cast<long long>(callSeconds_ * 1000));
    options.exampleLimit = kListedBlocks;
    // dlopen searches its library path for a name without a slash; the user means the file.
    const std::string path =
        libraryFile_.find('/') == std::string::npos ? "./" + libraryFile_ : libraryFile_;
    const cdecoder::SweepOutcome outcome = cdecoder::SweepCDecoder(
        {path, symbol_}, sweep.range(), result.units.first, result.units.end, options,
        context.options.progressOnTerminal ? TerminalProgress(context.err)
                                           : cdecoder::SweepProgress{});
    if (outcome.failure) {
        context.err << "bchtool: " << origin << " " << FailureText(*outcome.failure, analysis::kPositions)
                    << "; no verdict\n";
        return kExitNoVerdict;
    }
    AddAgreementCounts(result, outcome.result->table);
    for (const cdecoder::Disagreement& d : outcome.result->first) {
        shards::AddExample(result, {d.block,
                                    {{"block", BlockText(d.block)},
                                     {"referenceBlock", BlockText(d.referenceBlock)},
                                     {"referenceResult", d.referenceResult},
                                     {"underTestBlock", BlockText(d.underTestBlock)},
                                     {"underTestResult", d.underTestResult}}});
    }
    sweep.Write(context, result);
    const int status = RenderAgreementSweep(context.out, result, json);
    if (mapFile) {
        const DrawingFunctions& drawing =
            context.options.drawing != nullptr ? *context.options.drawing : LoadDrawing();
        WriteAgreementMap(drawing, *mapFile, outcome.result->grid, "C function " + symbol_,
                          context.output);
    }
    return status;
}

}  // namespace bchtool
